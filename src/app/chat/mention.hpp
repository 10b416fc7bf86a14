#pragma once

#include <string_view>

namespace plumo {

// True when `text` names `name` as a whole word, in any letter case: the characters on
// either side of it (if any) are not letters, digits, marks or connectors such as "_".
// An empty name is never named.
bool mentions(std::string_view text, std::string_view name);

}  // namespace plumo
