#pragma once

#include <string>
#include <string_view>

namespace plumo::text {

// Unicode white space: ASCII blanks and line breaks, U+0085, U+00A0 and the Z* separators.
bool isSpace(char32_t cp);

// Removes leading and trailing white space.
std::string_view trimSpace(std::string_view s);

// The same, as a string of its own that outlives `s`.
inline std::string trimSpaceCopy(std::string_view s) {
  return std::string(trimSpace(s));
}

}  // namespace plumo::text
