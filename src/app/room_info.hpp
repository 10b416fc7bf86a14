#pragma once

#include <string>
#include <vector>

#include "protocol/message.hpp"

namespace plumo {

// What the client knows of one room; shared between the `rooms` map and the views.
struct roomInfo {
  std::string Name;   // as last received, in its own letter case
  std::string Owner;  // the owner's display name, empty until a member list names one
  std::vector<protocol::Member> MemberList;
  bool Closed = false;
};

}  // namespace plumo
