#include <algorithm>
#include <limits>

#include "core/sqlite_chat_store.hpp"

namespace plumo::server {

std::optional<std::int64_t> SqliteChatStore::addRoomMessage(RoomId room, const UserRecord& author,
                                                            std::string_view text,
                                                            std::string_view time) {
  Statement insert(db_,
                   "INSERT INTO messages(room_id, from_login, display, text, time) "
                   "VALUES(?, ?, ?, ?, ?)");
  insert.bind(room).bind(author.login).bind(author.display).bind(text).bind(time);
  if (!insert.run()) return std::nullopt;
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
  const std::int64_t below = beforeId > 0 ? beforeId : std::numeric_limits<std::int64_t>::max();
  query.bind(room).bind(below).bind(std::int64_t{limit} + 1);
  HistoryPage page;
  while (query.row()) {
    page.messages.push_back(
        {query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4)});
  }
  if (page.messages.size() > static_cast<std::size_t>(limit)) {
    page.messages.pop_back();
    page.hasMore = true;
  }
  std::reverse(page.messages.begin(), page.messages.end());
  return page;
}

}  // namespace plumo::server
