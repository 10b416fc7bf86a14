#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/message.hpp"

namespace plumo {

// The administration of the current room: its members, or its banned users.
struct AdminState {
  std::vector<protocol::Member> adminUsers;
  std::vector<protocol::Member> adminBans;
  int64_t adminIdx = 0;
  std::string adminMode;  // "users" or "bans": the list shown
};

}  // namespace plumo
