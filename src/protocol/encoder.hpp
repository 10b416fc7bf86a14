#pragma once

#include <string>

#include "protocol/message.hpp"

namespace plumo::protocol {

// The message as it goes on the wire: one compact JSON object, keys in the fixed order, empty
// fields left out, text escaped HTML-safe, then a line feed.
std::string encode(const Message& msg);

}  // namespace plumo::protocol
