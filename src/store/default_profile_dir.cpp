/*
 * Picks the default profile folder from known folders, and gathers those folders for the running
 * process. chooseDefaultProfileDir only reads its argument, so it can be given facts other than
 * the process's own.
 */
#include "store/default_profile_dir.hpp"

#include "platform/paths.hpp"
#include "platform/utf8_path.hpp"

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "plumo-data";

}  // namespace

fs::path chooseDefaultProfileDir(const FolderFacts& facts) {
  // With neither an executable nor a home folder, the result is the relative path "plumo-data",
  // which resolves against the current folder.
  if (!facts.executableDir) return (facts.homeDir ? *facts.homeDir : fs::path()) / kFolderName;
  fs::path besideProgram = *facts.executableDir / kFolderName;
  if (platform::folderUsable(besideProgram) || !facts.dataHomeDir) return besideProgram;
  return *facts.dataHomeDir / "plumo";
}

FolderFacts currentFolderFacts() {
  auto asPath = [](std::optional<std::string> dir) -> std::optional<fs::path> {
    if (!dir) return std::nullopt;
    return platform::pathFromUtf8(*dir);
  };
  return {.executableDir = asPath(platform::executableDir()),
          .homeDir = asPath(platform::homeDir()),
          .dataHomeDir = asPath(platform::dataHome())};
}

}  // namespace plumo::store
