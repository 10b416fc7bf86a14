/*
 * Helpers shared by the chat stores: the table name for each relation kind, and turning a
 * newest-first query result into an oldest-first history page.
 */
#include "core/store_tables.hpp"

#include <algorithm>
#include <utility>

namespace plumo::server {

std::string_view relationTable(ChatStore::Relation relation) {
  switch (relation) {
    case ChatStore::Relation::member:
      return "memberships";
    case ChatStore::Relation::moderator:
      return "moderators";
    case ChatStore::Relation::ban:
      return "bans";
  }
  // Reached only for a value outside the three named enumerators, which falls back to the
  // membership table.
  return "memberships";
}

HistoryPage historyPageFromNewest(std::vector<StoredMessage> newestFirst, int limit) {
  HistoryPage page{std::move(newestFirst), false};
  // Example: limit 50 and 51 rows: the last row, the oldest, is dropped and hasMore set; 50 rows
  // or fewer are kept whole.
  if (page.messages.size() > static_cast<std::size_t>(limit)) {
    page.messages.pop_back();
    page.hasMore = true;
  }
  std::reverse(page.messages.begin(), page.messages.end());
  return page;
}

}  // namespace plumo::server
