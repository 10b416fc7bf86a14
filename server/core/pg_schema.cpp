#include "core/pg_schema.hpp"

#include <fmt/format.h>

#include <string_view>

namespace plumo::server {

namespace {

// Each step takes the schema from the version before it to its own number (its index + 1).
// Name keys and e-mail keys are bytes compared as they are, as SQLite compares its keys.
// Room rows go with their memberships, moderators, bans and messages; users are never deleted.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE users(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  login TEXT NOT NULL, login_key BYTEA NOT NULL CONSTRAINT users_login_unique UNIQUE,
  display TEXT NOT NULL DEFAULT '',
  email TEXT, email_key BYTEA CONSTRAINT users_email_unique UNIQUE,
  password_hash TEXT NOT NULL, pending_hash TEXT);
CREATE TABLE rooms(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name TEXT NOT NULL, name_key BYTEA NOT NULL CONSTRAINT rooms_name_unique UNIQUE,
  owner_id BIGINT NOT NULL REFERENCES users(id),
  password_hash TEXT, closed BOOLEAN NOT NULL DEFAULT FALSE);
CREATE INDEX rooms_by_owner ON rooms(owner_id);
CREATE TABLE memberships(
  room_id BIGINT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE INDEX memberships_by_user ON memberships(user_id);
CREATE TABLE moderators(
  room_id BIGINT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE TABLE bans(
  room_id BIGINT NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE TABLE messages(
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  room_id BIGINT REFERENCES rooms(id) ON DELETE CASCADE,
  to_user BIGINT REFERENCES users(id),
  from_login TEXT NOT NULL, display TEXT NOT NULL, text TEXT NOT NULL, time TEXT NOT NULL);
CREATE INDEX messages_by_room ON messages(room_id, id);
)sql",
};

constexpr int kVersion = static_cast<int>(std::size(kMigrations));

// Any number will do as long as no other program takes the same advisory lock on this
// database.
constexpr std::int64_t kMigrationLock = 0x706c756d6f;

bool migrate(PgConnection& db, std::string& error) {
  if (!db.run("SELECT pg_advisory_xact_lock($1)", {kMigrationLock}).ok() ||
      !db.run("CREATE TABLE IF NOT EXISTS plumo_schema(version INTEGER NOT NULL)").ok()) {
    error = "cannot lock the schema";
    return false;
  }
  const PgRows current = db.run("SELECT COALESCE(MAX(version), 0) FROM plumo_schema");
  if (current.count() != 1) {
    error = "cannot read the schema version";
    return false;
  }
  const auto version = current.integer(0, 0);
  if (version > kVersion) {
    error = fmt::format(
        "the database was written by a newer plumo-server (schema {}, this one "
        "knows {})",
        version, kVersion);
    return false;
  }
  for (auto step = version; step < kVersion; ++step) {
    if (!db.script(kMigrations[step]).ok()) {
      error = fmt::format("cannot bring the schema to version {}", step + 1);
      return false;
    }
  }
  if (version < kVersion &&
      (!db.run("DELETE FROM plumo_schema").ok() ||
       !db.run("INSERT INTO plumo_schema VALUES($1)", {std::int64_t{kVersion}}).ok())) {
    error = "cannot record the schema version";
    return false;
  }
  return true;
}

}  // namespace

bool migratePgSchema(PgConnection& db, std::string& error) {
  if (!db.run("BEGIN").ok()) {
    error = "cannot begin the schema's transaction";
    return false;
  }
  if (!migrate(db, error)) {
    db.run("ROLLBACK");
    return false;
  }
  if (!db.run("COMMIT").ok()) {
    error = "cannot commit the schema";
    return false;
  }
  return true;
}

}  // namespace plumo::server
