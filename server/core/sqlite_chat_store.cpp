/*
 * Opens the SQLite store and implements the room–user relations. `open` runs three steps in order:
 * it opens the connection, creates any missing tables (`IF NOT EXISTS` makes this repeatable),
 * then brings name keys up to date. Any failure stops there and leaves a reason in `error`. The
 * membership, moderator and ban tables share the `(room_id, user_id)` shape. One set of methods
 * serves all three and picks the table through `relationTable`.
 */
#include "core/sqlite_chat_store.hpp"

#include <fmt/format.h>

#include "core/store_tables.hpp"

namespace plumo::server {

namespace {

// Room rows go with their memberships, moderators, bans and messages; users are never deleted.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  login TEXT NOT NULL, login_key TEXT NOT NULL UNIQUE,
  display TEXT NOT NULL DEFAULT '',
  email TEXT, email_key TEXT UNIQUE,
  password_hash TEXT NOT NULL, pending_hash TEXT);
CREATE TABLE IF NOT EXISTS rooms(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
  owner_id INTEGER NOT NULL REFERENCES users(id),
  password_hash TEXT, closed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS memberships(
  room_id INTEGER NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE TABLE IF NOT EXISTS moderators(
  room_id INTEGER NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE TABLE IF NOT EXISTS bans(
  room_id INTEGER NOT NULL REFERENCES rooms(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id), PRIMARY KEY(room_id, user_id));
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  room_id INTEGER REFERENCES rooms(id) ON DELETE CASCADE,
  to_user INTEGER REFERENCES users(id),
  from_login TEXT NOT NULL, display TEXT NOT NULL, text TEXT NOT NULL, time TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_room ON messages(room_id, id);
)sql";

}  // namespace

// Returns null with `error` set if the file cannot be opened, the schema cannot be created, or the
// rekeying fails.
std::unique_ptr<SqliteChatStore> SqliteChatStore::open(const std::string& file,
                                                       std::string& error) {
  auto db = Database::open(file, error);
  if (!db) return nullptr;
  if (!db->exec(kSchema)) {
    error = "cannot create the schema";
    return nullptr;
  }
  // The constructor is private, so `make_unique` cannot reach it and `new` is used here.
  std::unique_ptr<SqliteChatStore> store(new SqliteChatStore(std::move(*db)));
  if (!store->rekeyNames()) {
    error = "cannot bring the keys of logins and room names up to date";
    return nullptr;
  }
  return store;
}

// The `(room_id, user_id)` primary key and `OR IGNORE` make adding an existing pair a successful
// no-op instead of a duplicate or an error.
bool SqliteChatStore::add(Relation relation, RoomId room, UserId user) {
  // The table name comes from the fixed list above, never from a client.
  Statement insert(db_, fmt::format("INSERT OR IGNORE INTO {}(room_id, user_id) VALUES(?, ?)",
                                    relationTable(relation)));
  return insert.bind(room).bind(user).run();
}

// Removing a pair that is not there still returns true, because the statement completes without
// error.
bool SqliteChatStore::remove(Relation relation, RoomId room, UserId user) {
  Statement del(db_, fmt::format("DELETE FROM {} WHERE room_id = ? AND user_id = ?",
                                 relationTable(relation)));
  return del.bind(room).bind(user).run();
}

// True only when a row comes back. A statement that failed to prepare or step also reads as false.
bool SqliteChatStore::has(Relation relation, RoomId room, UserId user) {
  Statement query(db_, fmt::format("SELECT 1 FROM {} WHERE room_id = ? AND user_id = ?",
                                   relationTable(relation)));
  return query.bind(room).bind(user).row();
}

// Ids come back in ascending order. If there are no rows or the query fails, the vector is empty.
std::vector<UserId> SqliteChatStore::usersWith(Relation relation, RoomId room) {
  Statement query(db_, fmt::format("SELECT user_id FROM {} WHERE room_id = ? ORDER BY user_id",
                                   relationTable(relation)));
  query.bind(room);
  std::vector<UserId> users;
  while (query.row()) users.push_back(query.integer(0));
  return users;
}

}  // namespace plumo::server
