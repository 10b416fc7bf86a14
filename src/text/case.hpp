#pragma once

#include <string>
#include <string_view>

namespace plumo::text {

// Lower-cases every code point with the Unicode simple mapping (Cyrillic included).
std::string toLower(std::string_view s);

// True when the two texts are equal under Unicode simple case folding.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace plumo::text
