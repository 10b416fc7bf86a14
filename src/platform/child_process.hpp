#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plumo::platform {

// The first executable regular file named `name` in the folders of $PATH. Empty entries
// (which would mean the current folder) are skipped, so nothing runs from where we stand. On
// Windows a name without an extension is tried with those of %PATHEXT%.
std::optional<std::string> findOnPath(const std::string& name);

struct CaptureLimits {
  std::chrono::milliseconds time{2000};
  size_t outputBytes = 16u << 20;
};

// Runs `program` (a path) with `args` directly, without a shell, standard input and standard
// error on /dev/null (NUL on Windows), and returns its standard output when it exits with status 0.
// Gives nullopt when it cannot start, fails, outlives the time limit or writes more than the byte
// limit; in the last two cases it is killed, together with anything it started.
std::optional<std::string> runCapturingOutput(const std::string& program,
                                              const std::vector<std::string>& args,
                                              CaptureLimits limits = {});

}  // namespace plumo::platform
