#include "store/default_profile_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "plumo-data";

bool canWriteInto(const fs::path& dir) {
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// An existing folder must be writable; a missing one needs a writable parent to be created in.
bool usable(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && canWriteInto(dir);
  return errno == ENOENT && canWriteInto(dir.parent_path());
}

std::optional<fs::path> nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> homeFolder() {
  if (auto home = nonEmptyEnv("HOME")) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      pw.pw_dir == nullptr || *pw.pw_dir == '\0') {
    return std::nullopt;
  }
  return fs::path(pw.pw_dir);
}

}  // namespace

fs::path chooseDefaultProfileDir(const FolderFacts& facts) {
  if (!facts.executableDir) return (facts.homeDir ? *facts.homeDir : fs::path()) / kFolderName;
  fs::path besideProgram = *facts.executableDir / kFolderName;
  if (usable(besideProgram) || !facts.dataHomeDir) return besideProgram;
  return *facts.dataHomeDir / "plumo";
}

FolderFacts currentFolderFacts() {
  FolderFacts facts;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) facts.executableDir = exe.parent_path();
  facts.homeDir = homeFolder();
  auto dataHome = nonEmptyEnv("XDG_DATA_HOME");
  if (dataHome && dataHome->is_absolute()) {
    facts.dataHomeDir = dataHome;
  } else if (facts.homeDir) {
    facts.dataHomeDir = *facts.homeDir / ".local" / "share";
  }
  return facts;
}

}  // namespace plumo::store
