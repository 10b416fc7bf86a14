#pragma once

#include <string>
#include <vector>

namespace plumo::platform {

// The command-line arguments after the program's name, in UTF-8. On Windows they are taken
// from the UTF-16 command line: the ANSI `argv` loses every character outside its code page.
std::vector<std::string> programArguments(int argc, char** argv);

// The terminal's type as TERM gives it; on Windows, where the console sets none, the console
// in virtual-terminal mode counts as a 256-colour xterm. Null when unknown.
const char* terminalType();

}  // namespace plumo::platform
