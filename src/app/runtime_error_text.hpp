#pragma once

#include <string>

#include "tui/runtime_error.hpp"

namespace plumo {

// What the user reads when the terminal runtime stops short.
std::string runtimeErrorText(const tui::RuntimeError& error);

}  // namespace plumo
