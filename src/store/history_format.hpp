#pragma once

#include <map>
#include <string>
#include <string_view>

#include "store/history.hpp"

namespace plumo::store {

struct HistoryContent {
  History::RoomLines data;
  History::RoomMap myRooms;  // Password holds the file's "password", if any
};

// Not well-formed JSON gives empty maps; members of the wrong kind are skipped.
HistoryContent decodeHistory(std::string_view fileText);

// Passwords are written only for the rooms in `unmovedPasswords`.
std::string encodeHistory(const History::RoomLines& data, const History::RoomMap& myRooms,
                          const std::map<std::string, std::string>& unmovedPasswords);

}  // namespace plumo::store
