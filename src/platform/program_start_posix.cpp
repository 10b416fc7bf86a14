/*
 * Hands back the arguments and TERM as the system gives them, without conversion.
 */
#include <cstdlib>

#include "platform/program_start.hpp"

namespace plumo::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  // Covers argc of 0, where argv has no program name.
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

const char* terminalType() {
  return std::getenv("TERM");
}

}  // namespace plumo::platform
