#pragma once

#include <string>
#include <string_view>

namespace plumo::text {

// Typed or pasted text as fields accept it: NUL characters dropped, invalid UTF-8 as U+FFFD,
// every other character (line breaks and tabs included) kept.
std::string sanitize(std::string_view s);

}  // namespace plumo::text
