#pragma once

#include <cstdint>
#include <string>

namespace plumo {

// The join-room form: a room name, and its password once the server asked for one.
struct JoinRoomState {
  std::string joinRoom;
  std::string joinPass;
  int64_t joinField = 0;  // 1 while the password row is shown
};

}  // namespace plumo
