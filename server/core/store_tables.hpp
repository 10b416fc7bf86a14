#pragma once

#include <string_view>
#include <vector>

#include "core/chat_store.hpp"

namespace plumo::server {

// What the stores share about their tables: the names and the shape of a history page.

// The table holding a relation's (room, user) pairs.
std::string_view relationTable(ChatStore::Relation relation);

// A page read newest first with one row more than `limit`: the extra row only tells that older
// messages remain. The page is returned oldest first.
HistoryPage historyPageFromNewest(std::vector<StoredMessage> newestFirst, int limit);

}  // namespace plumo::server
