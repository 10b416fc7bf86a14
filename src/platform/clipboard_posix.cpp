/*
 * Reads clipboard text on POSIX systems by running command-line tools in a fixed order. Each tool
 * is looked up on PATH and run with the instance's time and size limits. The first non-empty
 * output wins, with trailing line breaks removed. The PowerShell fallback is accepted even when
 * empty, and "" is returned when nothing answers.
 */
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clipboard.hpp"

namespace plumo::platform {
namespace {

struct Command {
  std::string program;
  std::vector<std::string> args;
};

std::optional<std::string> run(const Command& command, CaptureLimits limits) {
  std::optional<std::string> path = findOnPath(command.program);
  if (!path) return std::nullopt;
  return runCapturingOutput(*path, command.args, limits);
}

// For example, "abc\r\n" gives "abc", and "\n\n" gives "" because no other character is found.
std::string withoutTrailingLineBreaks(std::string text) {
  size_t end = text.find_last_not_of("\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

std::string SystemClipboard::read() {
  static const std::array<Command, 4> kTools{{
      {"wl-paste", {"--no-newline"}},
      {"xclip", {"-selection", "clipboard", "-o"}},
      {"xsel", {"--clipboard", "--output"}},
      {"pbpaste", {}},
  }};
  for (const Command& tool : kTools) {
    std::optional<std::string> text = run(tool, limits_);
    // Empty output, as from a tool whose clipboard is empty, moves on to the next tool.
    if (text && !text->empty()) return withoutTrailingLineBreaks(std::move(*text));
  }
  static const Command kFallback{"powershell", {"-command", "Get-Clipboard"}};
  if (std::optional<std::string> text = run(kFallback, limits_)) {
    return withoutTrailingLineBreaks(std::move(*text));
  }
  return "";
}

std::shared_ptr<Clipboard> systemClipboard() {
  return std::make_shared<SystemClipboard>();
}

}  // namespace plumo::platform
