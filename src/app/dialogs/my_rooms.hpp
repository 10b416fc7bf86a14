#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/history.hpp"

namespace plumo {

// The my-rooms list with its delete question and its password prompt. The delete list and
// the edit dialog work on the same rows and selection.
struct MyRoomsState {
  std::vector<store::RoomEntry> myRoomsList;
  int64_t myRoomsIdx = 0;
  int64_t myRoomsScroll = 0;
  std::string confirmDeleteRoom;  // the room the delete question is about, if asked
  std::string myRoomsPassRoom;
  std::string myRoomsPassVal;
  bool myRoomsPassMode = false;  // the password prompt is open

  // The selected row, or none.
  const store::RoomEntry* selected() const;
  // New rows: a selection past their end moves to the last row, and the first row drawn
  // comes no further down than the selection.
  void replaceRows(std::vector<store::RoomEntry> rows);
};

}  // namespace plumo
