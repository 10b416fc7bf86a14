/*
 * Implements the chat store on PostgreSQL, each method running a single parameterised statement
 * through PgConnection. Logins and room names are matched by their nameKey, stored as bytea in
 * login_key and name_key, so case and normal-form variants find the same row; e-mail keys are
 * lower-cased. Lookups expect exactly one row and report anything else as absent, and inserts that
 * return an id go through insertedId. A uniqueness failure comes back as SQL state
 * kUniqueViolation, and addUser tells an e-mail conflict from a login conflict by the constraint's
 * name.
 */
#include "core/pg_chat_store.hpp"

#include <fmt/format.h>

#include <limits>

#include "core/names.hpp"
#include "core/pg_schema.hpp"
#include "core/store_tables.hpp"
#include "text/case.hpp"

namespace plumo::server {

namespace {

// COALESCE turns a NULL email or pending_hash into an empty string, so oneUser reads every column
// as text; the column order must match the UserRecord built in oneUser.
constexpr std::string_view kUserColumns =
    "SELECT id, login, display, COALESCE(email, ''), password_hash, COALESCE(pending_hash, '') "
    "FROM users WHERE ";

// closed::int turns the boolean into 0 or 1 so rows.integer can read it; a NULL password_hash
// becomes an empty string.
constexpr std::string_view kRoomColumns =
    "SELECT id, name, owner_id, COALESCE(password_hash, ''), closed::int FROM rooms WHERE ";

// The key an e-mail address is unique under; empty addresses are not stored.
PgParam emailKey(std::string_view email) {
  // An empty address becomes NULL, and PostgreSQL's unique constraints do not compare NULLs, so
  // any number of users may have no e-mail.
  return PgParam::bytesOrNull(text::toLower(email));
}

}  // namespace

std::unique_ptr<PgChatStore> PgChatStore::open(const std::string& conninfo, std::string& error) {
  auto db = PgConnection::open(conninfo, error);
  // The schema is migrated on every open before any query runs; on failure the callee fills in
  // error and null is returned.
  if (!db || !migratePgSchema(*db, error)) return nullptr;
  return std::unique_ptr<PgChatStore>(new PgChatStore(std::move(db)));
}

std::optional<std::int64_t> PgChatStore::insertedId(std::string_view sql,
                                                    const std::vector<PgParam>& params) {
  const PgRows rows = db_->run(sql, params);
  // count is 0 when the statement failed, so a failure and a missing row both give nullopt.
  if (rows.count() != 1) return std::nullopt;
  return rows.integer(0, 0);
}

// Users.

NewUserOutcome PgChatStore::addUser(std::string_view login, std::string_view display,
                                    std::string_view email, std::string_view passwordHash) {
  const PgRows rows = db_->run(
      "INSERT INTO users(login, login_key, display, email, email_key, password_hash) "
      "VALUES($1, $2, $3, $4, $5, $6)",
      {login, PgParam::bytes(nameKey(login)), display, PgParam::textOrNull(email), emailKey(email),
       passwordHash});
  if (rows.ok()) return NewUserOutcome::added;
  // Only a unique violation is mapped to a taken name; any other error is a plain failure.
  if (rows.errorCode() != kUniqueViolation) return NewUserOutcome::failed;
  // Any unique violation other than users_email_unique is reported as a taken login.
  return rows.constraint() == "users_email_unique" ? NewUserOutcome::emailTaken
                                                   : NewUserOutcome::loginTaken;
}

std::optional<UserRecord> PgChatStore::oneUser(std::string_view where, PgParam key) {
  const PgRows rows = db_->run(std::string(kUserColumns) + std::string(where), {std::move(key)});
  if (rows.count() != 1) return std::nullopt;
  return UserRecord{rows.integer(0, 0), rows.text(0, 1), rows.text(0, 2),
                    rows.text(0, 3),    rows.text(0, 4), rows.text(0, 5)};
}

std::optional<UserRecord> PgChatStore::userByLogin(std::string_view login) {
  // Searching by key rather than by the raw login lets "Alice" find "alice".
  return oneUser("login_key = $1", PgParam::bytes(nameKey(login)));
}

std::optional<UserRecord> PgChatStore::userByEmail(std::string_view email) {
  // Empty addresses are stored as NULL and could match nothing, so the search is skipped.
  if (email.empty()) return std::nullopt;
  return oneUser("email_key = $1", emailKey(email));
}

std::optional<UserRecord> PgChatStore::userById(UserId id) {
  return oneUser("id = $1", id);
}

bool PgChatStore::setDisplay(UserId id, std::string_view display) {
  return db_->run("UPDATE users SET display = $1 WHERE id = $2", {display, id}).ok();
}

bool PgChatStore::setPasswordHash(UserId id, std::string_view hash) {
  // Setting a new password also clears pending_hash in the same statement.
  return db_
      ->run("UPDATE users SET password_hash = $1, pending_hash = NULL WHERE id = $2", {hash, id})
      .ok();
}

bool PgChatStore::setPendingHash(UserId id, std::string_view hash) {
  // An empty hash is stored as NULL, clearing the pending one.
  return db_
      ->run("UPDATE users SET pending_hash = $1 WHERE id = $2", {PgParam::textOrNull(hash), id})
      .ok();
}

// Rooms.

std::optional<RoomId> PgChatStore::addRoom(std::string_view name, UserId owner,
                                           std::string_view hash) {
  // A failing insert, such as one refused by a uniqueness constraint, returns no row, which
  // insertedId reports as nullopt.
  return insertedId(
      "INSERT INTO rooms(name, name_key, owner_id, password_hash) VALUES($1, $2, $3, $4) "
      "RETURNING id",
      {name, PgParam::bytes(nameKey(name)), owner, PgParam::textOrNull(hash)});
}

std::optional<RoomRecord> PgChatStore::oneRoom(std::string_view where, PgParam key) {
  const PgRows rows = db_->run(std::string(kRoomColumns) + std::string(where), {std::move(key)});
  if (rows.count() != 1) return std::nullopt;
  return RoomRecord{rows.integer(0, 0), rows.text(0, 1), rows.integer(0, 2), rows.text(0, 3),
                    rows.integer(0, 4) != 0};
}

std::optional<RoomRecord> PgChatStore::roomByName(std::string_view name) {
  return oneRoom("name_key = $1", PgParam::bytes(nameKey(name)));
}

std::optional<RoomRecord> PgChatStore::roomById(RoomId id) {
  return oneRoom("id = $1", id);
}

std::vector<RoomListing> PgChatStore::roomListing(UserId viewer, Rooms which, int limit) {
  // The owner is shown by display name, or by login when that is empty; the password flag and
  // whether the viewer moderates the room come back as 0 or 1.
  constexpr std::string_view kListing =
      "SELECT r.id, r.name, CASE WHEN u.display = '' THEN u.login ELSE u.display END, "
      "r.owner_id, r.closed::int, (COALESCE(r.password_hash, '') <> '')::int, "
      "EXISTS(SELECT 1 FROM moderators m WHERE m.room_id = r.id AND m.user_id = $1)::int "
      "FROM rooms r JOIN users u ON u.id = r.owner_id ";
  constexpr std::string_view kViewers =
      "WHERE r.owner_id = $1 OR r.id IN (SELECT room_id FROM memberships WHERE user_id = $1) ";
  // Rooms::viewers limits the list to rooms the viewer owns or belongs to, otherwise every room is
  // listed; $1 is bound either way because the moderator check uses it. Rooms sort by their
  // case-folded key, and at most limit rows are returned.
  const PgRows rows =
      db_->run(std::string(kListing) + std::string(which == Rooms::viewers ? kViewers : "") +
                   "ORDER BY r.name_key LIMIT $2",
               {viewer, std::int64_t{limit}});
  std::vector<RoomListing> rooms;
  for (int i = 0; i < rows.count(); ++i) {
    rooms.push_back(RoomListing{rows.integer(i, 0), rows.text(i, 1), rows.text(i, 2),
                                rows.integer(i, 3), rows.integer(i, 4) != 0,
                                rows.integer(i, 5) != 0, rows.integer(i, 6) != 0});
  }
  return rooms;
}

int PgChatStore::roomsOwnedBy(UserId owner) {
  const PgRows rows = db_->run("SELECT COUNT(*) FROM rooms WHERE owner_id = $1", {owner});
  // A failed count reads as 0 rooms owned.
  return rows.count() == 1 ? static_cast<int>(rows.integer(0, 0)) : 0;
}

bool PgChatStore::renameRoom(RoomId id, std::string_view name) {
  // name_key changes with name, so lookups find the room under its new name.
  return db_
      ->run("UPDATE rooms SET name = $1, name_key = $2 WHERE id = $3",
            {name, PgParam::bytes(nameKey(name)), id})
      .ok();
}

bool PgChatStore::setRoomPassword(RoomId id, std::string_view hash) {
  return db_
      ->run("UPDATE rooms SET password_hash = $1 WHERE id = $2", {PgParam::textOrNull(hash), id})
      .ok();
}

bool PgChatStore::setRoomClosed(RoomId id, bool closed) {
  // PgParam has only integer, text and bytea forms, so the flag travels as 0 or 1 and the
  // statement casts it to boolean.
  return db_
      ->run("UPDATE rooms SET closed = $1::int::boolean WHERE id = $2",
            {std::int64_t{closed ? 1 : 0}, id})
      .ok();
}

bool PgChatStore::deleteRoom(RoomId id) {
  return db_->run("DELETE FROM rooms WHERE id = $1", {id}).ok();
}

// Memberships, moderators and bans. The table names come from the fixed list above, never from
// a client.

bool PgChatStore::add(Relation relation, RoomId room, UserId user) {
  // ON CONFLICT DO NOTHING makes adding a pair that already exists succeed without a change.
  return db_
      ->run(fmt::format("INSERT INTO {}(room_id, user_id) VALUES($1, $2) ON CONFLICT DO NOTHING",
                        relationTable(relation)),
            {room, user})
      .ok();
}

bool PgChatStore::remove(Relation relation, RoomId room, UserId user) {
  return db_
      ->run(fmt::format("DELETE FROM {} WHERE room_id = $1 AND user_id = $2",
                        relationTable(relation)),
            {room, user})
      .ok();
}

bool PgChatStore::has(Relation relation, RoomId room, UserId user) {
  // A failed query has no rows, so it reads as false.
  return db_->run(fmt::format("SELECT 1 FROM {} WHERE room_id = $1 AND user_id = $2",
                              relationTable(relation)),
                  {room, user})
             .count() > 0;
}

std::vector<UserId> PgChatStore::usersWith(Relation relation, RoomId room) {
  const PgRows rows =
      db_->run(fmt::format("SELECT user_id FROM {} WHERE room_id = $1 ORDER BY user_id",
                           relationTable(relation)),
               {room});
  std::vector<UserId> users;
  for (int i = 0; i < rows.count(); ++i) users.push_back(rows.integer(i, 0));
  return users;
}

// Messages.

std::optional<std::int64_t> PgChatStore::addRoomMessage(RoomId room, const UserRecord& author,
                                                        std::string_view text,
                                                        std::string_view time) {
  // The author's login and display name are copied into the message row, so history shows the
  // names as they were when the message was sent.
  return insertedId(
      "INSERT INTO messages(room_id, from_login, display, text, time) "
      "VALUES($1, $2, $3, $4, $5) RETURNING id",
      {room, author.login, author.display, text, time});
}

std::optional<std::int64_t> PgChatStore::addDirectMessage(const UserRecord& author, UserId to,
                                                          std::string_view text,
                                                          std::string_view time) {
  // A direct message fills to_user instead of room_id.
  return insertedId(
      "INSERT INTO messages(to_user, from_login, display, text, time) "
      "VALUES($1, $2, $3, $4, $5) RETURNING id",
      {to, author.login, author.display, text, time});
}

HistoryPage PgChatStore::roomHistory(RoomId room, std::int64_t beforeId, int limit) {
  // One row more than asked tells whether older messages remain.
  const std::int64_t below = beforeId > 0 ? beforeId : std::numeric_limits<std::int64_t>::max();
  const PgRows rows = db_->run(
      "SELECT id, from_login, display, text, time FROM messages "
      "WHERE room_id = $1 AND id < $2 ORDER BY id DESC LIMIT $3",
      {room, below, std::int64_t{limit} + 1});
  std::vector<StoredMessage> newestFirst;
  for (int i = 0; i < rows.count(); ++i) {
    newestFirst.push_back(
        {rows.integer(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3), rows.text(i, 4)});
  }
  return historyPageFromNewest(std::move(newestFirst), limit);
}

std::optional<StoredMessage> PgChatStore::messageById(std::int64_t id) {
  const PgRows rows =
      db_->run("SELECT id, from_login, display, text, time FROM messages WHERE id = $1", {id});
  if (rows.count() != 1) return std::nullopt;
  return StoredMessage{rows.integer(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3),
                       rows.text(0, 4)};
}

}  // namespace plumo::server
