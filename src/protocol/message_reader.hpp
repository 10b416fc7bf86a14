#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "protocol/message.hpp"

namespace plumo::protocol {

struct DecodeError {
  std::string text;
};

// Turns one JSON value (an object, or null for an empty message) into a fresh message: keys
// match fields without regard to letter case, unknown keys are ignored, null leaves a field
// empty, every text field is cleaned for the terminal. Malformed JSON or a value of a kind that
// does not fit its field is an error. `json` is valid UTF-8.
std::variant<Message, DecodeError> readMessage(std::string_view json);

}  // namespace plumo::protocol
