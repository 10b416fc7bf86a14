/*
 * Writes room and direct messages into the shared `messages` table and reads them back. A room
 * message leaves `to_user` NULL and a direct message leaves `room_id` NULL. History is read newest
 * first in pages.
 */
#include <limits>

#include "core/sqlite_chat_store.hpp"
#include "core/store_tables.hpp"

namespace plumo::server {

// The author's login and display name are copied into the row, so history shows the name used at
// the time of sending.
std::optional<std::int64_t> SqliteChatStore::addRoomMessage(RoomId room, const UserRecord& author,
                                                            std::string_view text,
                                                            std::string_view time) {
  Statement insert(db_,
                   "INSERT INTO messages(room_id, from_login, display, text, time) "
                   "VALUES(?, ?, ?, ?, ?)");
  insert.bind(room).bind(author.login).bind(author.display).bind(text).bind(time);
  if (!insert.run()) return std::nullopt;
  // The row id that `AUTOINCREMENT` assigned on this connection becomes the message id.
  return db_.lastInsertId();
}

std::optional<std::int64_t> SqliteChatStore::addDirectMessage(const UserRecord& author, UserId to,
                                                              std::string_view text,
                                                              std::string_view time) {
  Statement insert(db_,
                   "INSERT INTO messages(to_user, from_login, display, text, time) "
                   "VALUES(?, ?, ?, ?, ?)");
  insert.bind(to).bind(author.login).bind(author.display).bind(text).bind(time);
  if (!insert.run()) return std::nullopt;
  return db_.lastInsertId();
}

HistoryPage SqliteChatStore::roomHistory(RoomId room, std::int64_t beforeId, int limit) {
  // One row more than asked tells whether older messages remain.
  Statement query(db_,
                  "SELECT id, from_login, display, text, time FROM messages "
                  "WHERE room_id = ? AND id < ? ORDER BY id DESC LIMIT ?");
  // A `beforeId` of zero or below means "from the newest", since the int64 maximum lies above
  // every id. Example: `beforeId` 120 with `limit` 50 asks for up to 51 rows with ids below 120.
  const std::int64_t below = beforeId > 0 ? beforeId : std::numeric_limits<std::int64_t>::max();
  // The limit is widened to int64 before adding one, so a limit of `INT_MAX` does not overflow
  // `int`.
  query.bind(room).bind(below).bind(std::int64_t{limit} + 1);
  std::vector<StoredMessage> newestFirst;
  while (query.row()) {
    newestFirst.push_back(
        {query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4)});
  }
  // Rows arrive newest first, up to `limit + 1` of them, and `historyPageFromNewest` turns them
  // into the page.
  return historyPageFromNewest(std::move(newestFirst), limit);
}

// Finds room and direct messages alike; no row gives an empty optional.
std::optional<StoredMessage> SqliteChatStore::messageById(std::int64_t id) {
  Statement query(db_, "SELECT id, from_login, display, text, time FROM messages WHERE id = ?");
  query.bind(id);
  if (!query.row()) return std::nullopt;
  return StoredMessage{query.integer(0), query.text(1), query.text(2), query.text(3),
                       query.text(4)};
}

}  // namespace plumo::server
