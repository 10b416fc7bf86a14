#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plumo {

// The footer's drawn buttons in one line of at most `width` cells: all of them side by side
// when they fit; otherwise the run of buttons around `selected` that fits, "‹" and "›"
// showing that more lie to the left or to the right. The selected button is always whole.
std::string fitButtonRow(const std::vector<std::string>& buttons, std::size_t selected, int width);

}  // namespace plumo
