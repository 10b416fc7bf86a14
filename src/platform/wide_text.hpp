#pragma once

#include <string>
#include <string_view>

namespace plumo::platform {

// UTF-8 to UTF-16 and back, for the W functions of the Windows API. Invalid input gives the
// replacement character, never an error.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace plumo::platform
