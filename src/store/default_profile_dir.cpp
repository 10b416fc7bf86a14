#include "store/default_profile_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.hpp"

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

}  // namespace

fs::path chooseDefaultProfileDir(const FolderFacts& facts) {
  if (!facts.executableDir) return (facts.homeDir ? *facts.homeDir : fs::path()) / kFolderName;
  fs::path besideProgram = *facts.executableDir / kFolderName;
  if (usable(besideProgram) || !facts.dataHomeDir) return besideProgram;
  return *facts.dataHomeDir / "plumo";
}

FolderFacts currentFolderFacts() {
  auto asPath = [](std::optional<std::string> dir) -> std::optional<fs::path> {
    if (!dir) return std::nullopt;
    return fs::path(std::move(*dir));
  };
  return {.executableDir = asPath(platform::executableDir()),
          .homeDir = asPath(platform::homeDir()),
          .dataHomeDir = asPath(platform::dataHome())};
}

}  // namespace plumo::store
