/*
 * Reads Linux /proc to find this process's children by command name and to get their CPU time and
 * memory. Each lookup parses /proc/<pid>/stat, splitting it after the last closing parenthesis so
 * that blanks or parentheses in a command name don't shift the fields. rest[0] is field 3, so
 * field N sits at rest[N - 3]. childrenNamed matches both the name and the parent pid, childNamed
 * picks the one started last, cpuTime adds user and system ticks, and memory reads VmRSS and VmHWM
 * from the status file.
 */
#include "process_stats.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace plumo::bench {

namespace {

std::string readAll(const std::filesystem::path& path) {
  // A file that can't be opened, such as that of a process that has exited, yields an empty
  // string, which the callers treat as absent.
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of /proc/<pid>/stat after the command name, which is in parentheses and may
// itself hold blanks and parentheses: field 3 (the state) comes first.
struct Stat {
  std::string comm;
  std::vector<std::string> rest;
};

std::optional<Stat> readStat(const std::filesystem::path& dir) {
  const std::string text = readAll(dir / "stat");
  const std::size_t open = text.find('(');
  // rfind takes the last ')' since the name may hold one: for "42 (a) b) S 1" comm is "a) b" and
  // rest starts at "S".
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  Stat stat{text.substr(open + 1, close - open - 1), {}};
  std::istringstream fields(text.substr(close + 1));
  for (std::string field; fields >> field;) stat.rest.push_back(field);
  return stat;
}

constexpr std::size_t kParentField = 1;      // field 4
constexpr std::size_t kUserTimeField = 11;   // field 14, then the system time in field 15
constexpr std::size_t kStartTimeField = 19;  // field 22

double kibField(const std::string& status, std::string_view name) {
  const std::size_t at = status.find(std::string(name) + ":");
  if (at == std::string::npos) return 0;
  // A missing field counts as 0. stod skips the blanks after the colon and stops at " kB", so
  // "VmRSS:   2048 kB" gives 2048.
  return std::stod(status.substr(at + name.size() + 1));
}

}  // namespace

std::vector<pid_t> childrenNamed(std::string_view comm) {
  std::vector<pid_t> found;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  // A failure to open /proc is reported through `error` instead of throwing, and leaves the list
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes; entries such as "self" or "meminfo" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::optional<Stat> stat = readStat(entry.path());
    if (!stat || stat->comm != comm || stat->rest.size() <= kParentField) continue;
    // Only direct children count: the parent pid in field 4 must equal this process's own pid.
    if (stat->rest[kParentField] == self) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

std::optional<pid_t> childNamed(std::string_view comm) {
  std::optional<pid_t> found;
  unsigned long long newest = 0;
  for (const pid_t pid : childrenNamed(comm)) {
    const std::optional<Stat> stat = readStat("/proc/" + std::to_string(pid));
    if (!stat || stat->rest.size() <= kStartTimeField) continue;
    const unsigned long long started = std::stoull(stat->rest[kStartTimeField]);
    // Start time is counted in clock ticks since boot, and `>=` lets a later pid win a tie.
    if (!found || started >= newest) {
      found = pid;
      newest = started;
    }
  }
  return found;
}

std::optional<std::chrono::nanoseconds> cpuTime(pid_t pid) {
  std::optional<Stat> stat = readStat("/proc/" + std::to_string(pid));
  if (!stat || stat->rest.size() <= kUserTimeField + 1) return std::nullopt;
  const long long ticks =
      std::stoll(stat->rest[kUserTimeField]) + std::stoll(stat->rest[kUserTimeField + 1]);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  // Ticks are converted with the kernel's clock rate: 250 ticks at 100 a second give 2.5 s, which
  // is 2'500'000'000 ns.
  return std::chrono::nanoseconds(ticks * 1'000'000'000LL / perSecond);
}

std::optional<Memory> memory(pid_t pid) {
  const std::string status = readAll("/proc/" + std::to_string(pid) + "/status");
  if (status.empty()) return std::nullopt;
  // Both fields are in KiB, and dividing by 1024 gives MiB, so 2048 kB becomes 2.0.
  return Memory{kibField(status, "VmRSS") / 1024, kibField(status, "VmHWM") / 1024};
}

}  // namespace plumo::bench
