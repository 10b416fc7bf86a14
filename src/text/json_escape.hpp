#pragma once

#include <string>
#include <string_view>

namespace plumo::text {

// Appends `s` as a JSON string literal, quotes included, escaped the way the wire and our
// files write text: quote, backslash, \n \r \t, other control characters as \u00XX,
// "<" ">" "&" as \u003c \u003e \u0026, U+2028 and U+2029 escaped, invalid UTF-8 as
// U+FFFD, every other character as it is.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace plumo::text
