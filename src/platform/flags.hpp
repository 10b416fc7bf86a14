#pragma once

#include <string>
#include <vector>

namespace plumo::platform {

struct FlagValues {
  std::string profileDir;  // -profile-dir; empty means the default profile folder
  std::string addr;        // -addr; accepted and listed, its value is not used
  bool debug = false;      // -debug
};

enum class FlagsAction {
  run,    // carry on with the values
  exit0,  // help was asked for: print `output`, exit with status 0
  exit2,  // bad command line: print `output`, exit with status 2
};

struct FlagsResult {
  FlagValues values;
  FlagsAction action = FlagsAction::run;
  std::string output;  // goes to standard error; empty when action is run
};

// Parses the arguments after the program name the way Go's flag package does: one or two
// leading dashes, "-name value" or "-name=value", a switch by name alone or "-name=<bool>",
// "--" ends the flags, and the first non-flag argument ends parsing (it and the rest are
// ignored). Pure: prints nothing, so main can report and exit before touching anything else.
FlagsResult parseFlags(const std::vector<std::string>& args);

// Debug logging is on with the switch, or else when PLUMO_DEBUG is exactly "1".
// `plumoDebugEnv` is getenv("PLUMO_DEBUG"), nullptr when the variable is absent.
bool resolveDebug(bool debugFlag, const char* plumoDebugEnv);

}  // namespace plumo::platform
