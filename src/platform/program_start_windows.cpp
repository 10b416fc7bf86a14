// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdlib>

#include "platform/program_start.hpp"
#include "platform/wide_text.hpp"

namespace plumo::platform {

// argc and argv are ignored; the UTF-16 command line is split again, and element 0, the program's
// name, is skipped.
std::vector<std::string> programArguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // If the split fails, the result is no arguments.
  if (!wide) return {};
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

const char* terminalType() {
  const char* term = std::getenv("TERM");
  // An explicit TERM still takes precedence over the fallback.
  return term ? term : "xterm-256color";
}

}  // namespace plumo::platform
