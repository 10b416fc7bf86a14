/*
 * Finds the program's folders on POSIX systems from environment variables, falling back to the
 * user's password entry and /proc. nonEmptyEnv treats an empty variable as unset, and dataHome
 * builds on homeDir.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/paths.hpp"

namespace plumo::platform {
namespace {

// HOME="" or TMPDIR="" is treated the same as an absent variable.
std::optional<std::string> nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> accountHome() {
  // sysconf gives -1 when the system sets no limit, hence the 16384-byte fallback buffer.
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with `found` null when the user has no entry, so both results are
  // checked.
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found ||
      !found->pw_dir || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::string tempDir() {
  return nonEmptyEnv("TMPDIR").value_or("/tmp");
}

std::optional<std::string> homeDir() {
  if (auto home = nonEmptyEnv("HOME")) return home;
  return accountHome();
}

std::optional<std::string> executableDir() {
  std::error_code error;
  // Reads the /proc link to the running binary; any error, including a missing /proc, gives
  // nullopt.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return std::nullopt;
  return exe.parent_path().string();
}

std::optional<std::string> dataHome() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (auto xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && xdg->front() == '/') return xdg;
  auto home = homeDir();
  if (!home) return std::nullopt;
  // E.g. HOME=/home/a gives /home/a/.local/share.
  return (std::filesystem::path(*home) / ".local" / "share").string();
}

bool folderUsable(const std::filesystem::path& dir) {
  auto canWriteInto = [](const std::filesystem::path& d) {
    // Creating an entry in a folder needs both write and search permission on it.
    return ::access(d.c_str(), W_OK | X_OK) == 0;
  };
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && canWriteInto(dir);
  // Any stat failure other than a missing path, such as a permission error, counts as unusable.
  return errno == ENOENT && canWriteInto(dir.parent_path());
}

}  // namespace plumo::platform
