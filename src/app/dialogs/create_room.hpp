#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plumo {

// The create-room form.
struct CreateRoomState {
  std::array<std::string, 2> modalInputs;  // name, password
  int64_t modalIdx = 0;                    // the active field
  int64_t modalCursor = 0;                 // in the name
};

}  // namespace plumo
