/*
 * Stores room rows and reads them back. Each room keeps its name as spelled and a `name_key` from
 * `nameKey`; renames recompute the key. `name_key` is UNIQUE, so a clash makes an insert or rename
 * fail. Lookups by name try the exact-spelling key first, then the normal key. `readRoom` decodes
 * rows in the column order fixed by `kSqliteRoomColumns`.
 */
#include "core/names.hpp"
#include "core/sqlite_chat_store.hpp"

namespace plumo::server {

namespace {

// `COALESCE` turns a room without a password into an empty hash. The trailing space lets callers
// append their `WHERE` clause.
constexpr std::string_view kSqliteRoomColumns =
    "SELECT id, name, owner_id, COALESCE(password_hash, ''), closed FROM rooms ";

// Column positions must match `kSqliteRoomColumns`.
RoomRecord readRoom(const Statement& query) {
  return RoomRecord{query.integer(0), query.text(1), query.integer(2), query.text(3),
                    query.integer(4) != 0};
}

}  // namespace

// An empty hash is stored as NULL. A name whose key is already taken breaks the UNIQUE constraint,
// so the result is empty.
std::optional<RoomId> SqliteChatStore::addRoom(std::string_view name, UserId owner,
                                               std::string_view hash) {
  Statement insert(db_,
                   "INSERT INTO rooms(name, name_key, owner_id, password_hash) VALUES(?, ?, ?, ?)");
  insert.bind(name).bind(nameKey(name)).bind(owner).bindOrNull(hash);
  if (!insert.run()) return std::nullopt;
  return db_.lastInsertId();
}

std::optional<RoomRecord> SqliteChatStore::roomByName(std::string_view name) {
  // The exact spelling first, as for logins.
  for (const std::string& key : {exactNameKey(name), nameKey(name)}) {
    Statement query(db_, std::string(kSqliteRoomColumns) + "WHERE name_key = ?");
    query.bind(key);
    if (query.row()) return readRoom(query);
  }
  return std::nullopt;
}

std::optional<RoomRecord> SqliteChatStore::roomById(RoomId id) {
  Statement query(db_, std::string(kSqliteRoomColumns) + "WHERE id = ?");
  query.bind(id);
  if (!query.row()) return std::nullopt;
  return readRoom(query);
}

std::vector<RoomListing> SqliteChatStore::roomListing(UserId viewer, Rooms which, int limit) {
  // `?1` is the viewer and is used again in `kViewers`. The owner is shown by display name, or by
  // login when that is empty. A room counts as having a password when its hash is non-empty.
  constexpr std::string_view kListing =
      "SELECT r.id, r.name, CASE WHEN u.display = '' THEN u.login ELSE u.display END, "
      "r.owner_id, r.closed, COALESCE(r.password_hash, '') <> '', "
      "EXISTS(SELECT 1 FROM moderators m WHERE m.room_id = r.id AND m.user_id = ?1) "
      "FROM rooms r JOIN users u ON u.id = r.owner_id ";
  constexpr std::string_view kViewers =
      "WHERE r.owner_id = ?1 OR r.id IN (SELECT room_id FROM memberships WHERE user_id = ?1) ";
  // `Rooms::viewers` keeps only rooms the viewer owns or is a member of; any other value lists
  // every room. Rows are ordered by key, not by spelling.
  Statement query(db_, std::string(kListing) +
                           std::string(which == Rooms::viewers ? kViewers : "") +
                           "ORDER BY r.name_key LIMIT ?2");
  // Each bind fills the next parameter slot, so the viewer lands in `?1` and the limit in `?2`.
  query.bind(viewer).bind(std::int64_t{limit});
  std::vector<RoomListing> rooms;
  while (query.row()) {
    rooms.push_back(RoomListing{query.integer(0), query.text(1), query.text(2), query.integer(3),
                                query.integer(4) != 0, query.integer(5) != 0,
                                query.integer(6) != 0});
  }
  return rooms;
}

int SqliteChatStore::roomsOwnedBy(UserId owner) {
  Statement query(db_, "SELECT COUNT(*) FROM rooms WHERE owner_id = ?");
  query.bind(owner);
  // A failed query also reports zero rooms.
  return query.row() ? static_cast<int>(query.integer(0)) : 0;
}

bool SqliteChatStore::renameRoom(RoomId id, std::string_view name) {
  // The key is recomputed so lookups by the new name work.
  Statement update(db_, "UPDATE rooms SET name = ?, name_key = ? WHERE id = ?");
  return update.bind(name).bind(nameKey(name)).bind(id).run();
}

// An empty hash stores NULL and so removes the password.
bool SqliteChatStore::setRoomPassword(RoomId id, std::string_view hash) {
  return change("UPDATE rooms SET password_hash = ? WHERE id = ?", id, hash);
}

bool SqliteChatStore::setRoomClosed(RoomId id, bool closed) {
  Statement update(db_, "UPDATE rooms SET closed = ? WHERE id = ?");
  return update.bind(std::int64_t{closed ? 1 : 0}).bind(id).run();
}

// Memberships, moderators, bans and messages go with the room by `ON DELETE CASCADE`, which relies
// on `foreign_keys=ON` being set at open.
bool SqliteChatStore::deleteRoom(RoomId id) {
  Statement del(db_, "DELETE FROM rooms WHERE id = ?");
  return del.bind(id).run();
}

}  // namespace plumo::server
