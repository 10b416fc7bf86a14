/*
 * Parses the command line against a fixed table of flags, each entry holding a pointer to the
 * FlagValues member it fills. parseFlags walks the arguments, looks each name up with findFlag,
 * converts the value and writes it through that member pointer. A parse error or a help request
 * ends the walk at once, and the result carries the usage listing built from the same table.
 */
#include "platform/flags.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "text/quote.hpp"

namespace plumo::platform {
namespace {

// In every table entry exactly one of `text` and `onOff` is set; parseFlags treats an entry as a
// switch when `onOff` is set and as a text flag otherwise.
struct FlagDef {
  std::string_view name;
  std::string_view usage;
  std::string FlagValues::*text = nullptr;  // set for a text flag
  bool FlagValues::*onOff = nullptr;        // set for a switch
};

// In name order: the usage listing shows them as they stand here.
const std::array<FlagDef, 3> kFlags{{
    {"addr", "адрес сервера, например localhost:9000 (перекрывает PLUMO_SERVER)", &FlagValues::addr,
     nullptr},
    {"debug", "включить подробные логи", nullptr, &FlagValues::debug},
    {"profile-dir", "папка для профиля и истории (по умолчанию ~/.quorbel)",
     &FlagValues::profileDir, nullptr},
}};

// A linear search of the table; a null result sends parseFlags to its help-or-error branch.
const FlagDef* findFlag(std::string_view name) {
  for (const FlagDef& flag : kFlags) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

// Each flag gives two lines, e.g. "  -addr string" and then a tab-indented usage line; " string"
// is added only for text flags, so the switch shows as "  -debug".
std::string usageListing() {
  std::string out = "Usage of plumo:\n";
  for (const FlagDef& flag : kFlags) {
    out += "  -";
    out += flag.name;
    if (flag.text) out += " string";
    out += "\n    \t";
    out += flag.usage;
    out += '\n';
  }
  return out;
}

// The spellings Go's strconv.ParseBool accepts.
std::optional<bool> parseBool(std::string_view s) {
  // Any other spelling, such as "yes" or "on", gives nullopt and so a parse error.
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == no) return false;
  }
  return std::nullopt;
}

// The message comes first, then a line feed and the full listing, with exit status 2.
FlagsResult failure(std::string message) {
  FlagsResult result;
  result.action = FlagsAction::exit2;
  result.output = std::move(message) + "\n" + usageListing();
  return result;
}

FlagsResult helpRequested() {
  FlagsResult result;
  result.action = FlagsAction::exit0;
  result.output = usageListing();
  return result;
}

}  // namespace

// Repeating a flag is allowed, and the last value wins. For example {"-addr", "h:1", "-debug",
// "x"} sets addr to "h:1" and debug to true, and ignores "x".
FlagsResult parseFlags(const std::vector<std::string>& args) {
  FlagsResult result;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" is too short, so it also ends parsing as a non-flag.
    if (arg.size() < 2 || arg[0] != '-') break;  // the first non-flag ends parsing
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (arg == "--") break;

    std::string_view name = arg.substr(dashes);
    // Rejects a third dash ("---x") and an empty name before '=' ("-=v").
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + std::string(arg));
    }
    std::optional<std::string> value;
    // Splits at the first '=', so "-addr=a=b" gives the value "a=b".
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }

    const FlagDef* flag = findFlag(name);
    if (!flag) {
      // Only consulted when the table has no such flag.
      if (name == "h" || name == "help") return helpRequested();
      return failure("flag provided but not defined: -" + std::string(name));
    }

    if (flag->onOff) {
      // A bare switch means true; the next argument is never taken as its value, so in "-debug
      // false" the word "false" is a non-flag and ends parsing.
      std::optional<bool> on = value ? parseBool(*value) : true;
      if (!on) {
        return failure("invalid boolean value " + text::quote(*value) + " for -" +
                       std::string(name) + ": parse error");
      }
      result.values.*(flag->onOff) = *on;
      continue;
    }
    if (!value) {
      // A text flag as the last argument, with no "=value", has nothing to take.
      if (i + 1 == args.size()) return failure("flag needs an argument: -" + std::string(name));
      // The next argument is taken whatever it holds: "-addr -debug" sets addr to "-debug".
      value = args[++i];
    }
    result.values.*(flag->text) = std::move(*value);
  }
  // Reached only without error or help, so action is still run and output is empty.
  return result;
}

bool resolveDebug(bool debugFlag, const char* plumoDebugEnv) {
  // Values such as "true" or "0" leave the environment side off.
  return debugFlag || (plumoDebugEnv != nullptr && std::string_view(plumoDebugEnv) == "1");
}

}  // namespace plumo::platform
