#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plumo {

struct InputFieldParams {
  std::string_view label;
  std::string_view value;
  int64_t cursor = 0;  // code-point index, clamped when drawn
  bool active = false;
  bool mask = false;     // a password: one "*" per character
  int width = 0;         // value characters the box shows
  bool compact = false;  // one line: label and value side by side, no box
};

// A labelled one-line field: the label line and a bordered box, every line indented by 10
// blanks; compact, the label and the value on one line indented by 2. The cursor is drawn
// only when the field is active and `cursorVisible` is set.
std::string renderInputField(const InputFieldParams& field, bool cursorVisible);

}  // namespace plumo
