#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace plumo::bench {

// The direct child of this process whose command name is `comm` (the newest, if several).
std::optional<pid_t> childNamed(std::string_view comm);
// Every direct child of this process whose command name is `comm`.
std::vector<pid_t> childrenNamed(std::string_view comm);

// User plus system CPU time the process has used so far (/proc/<pid>/stat).
std::optional<std::chrono::nanoseconds> cpuTime(pid_t pid);

struct Memory {
  double rssMiB = 0;  // VmRSS: resident now
  double hwmMiB = 0;  // VmHWM: the highest resident size so far
};
std::optional<Memory> memory(pid_t pid);

}  // namespace plumo::bench
