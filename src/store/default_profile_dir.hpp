#pragma once

#include <filesystem>
#include <optional>

namespace plumo::store {

// What the default profile folder is chosen from; a member is none when it is unknown.
struct FolderFacts {
  std::optional<std::filesystem::path> executableDir;
  std::optional<std::filesystem::path> homeDir;
  std::optional<std::filesystem::path> dataHomeDir;  // $XDG_DATA_HOME or ~/.local/share
};

// "plumo-data" beside the executable. When that folder cannot be created or written (a
// system-wide install), "plumo" in the user's data folder, so that saving still works. Without
// a known executable path: "plumo-data" in the home folder, or else in the current folder.
std::filesystem::path chooseDefaultProfileDir(const FolderFacts& facts);

// The facts of this process.
FolderFacts currentFolderFacts();

}  // namespace plumo::store
