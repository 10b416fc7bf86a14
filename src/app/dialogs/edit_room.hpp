#pragma once

#include <cstdint>
#include <string>

namespace plumo {

// The dialog that renames a room or sets, changes or removes its password.
struct EditRoomState {
  std::string editRoomName;
  std::string editRoomPass;
  std::string editRoomMode;  // "rename" or "password"
  int64_t editCursor = 0;    // in the name
};

}  // namespace plumo
