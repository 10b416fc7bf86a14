#pragma once

#include <unistd.h>

#include <chrono>

#include "tui/cmd.hpp"

namespace plumo::tui {

struct ProgramOptions {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  // Draw on the alternate screen buffer and return to the normal one on exit.
  bool altScreen = true;
  // View is called at most once per interval, and only after an event was handled.
  Clock::duration frameInterval = std::chrono::milliseconds(16);
};

}  // namespace plumo::tui
