#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/message.hpp"

namespace plumo {

// The room browser: every room of the server, filtered by a search query.
struct RoomBrowserState {
  std::vector<protocol::RoomInfo> roomBrowserList;
  std::vector<protocol::RoomInfo> roomBrowserFiltered;  // the rows shown, in their order
  int64_t roomBrowserIdx = 0;
  int64_t roomBrowserScroll = 0;
  int64_t roomBrowserFocus = 0;  // the search field or the list
  std::string roomBrowserQuery;
  std::string roomBrowserPass;
  std::string roomBrowserErr;
  bool roomBrowserPassMode = false;
};

}  // namespace plumo
