#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plumo::platform {

// The folders the program keeps its files in, as UTF-8 text.

// $TMPDIR when set and not empty, else "/tmp". On Windows the user's temporary folder.
std::string tempDir();

// $HOME when set and not empty, else the home folder of the user's account entry. On Windows
// %USERPROFILE%.
std::optional<std::string> homeDir();

// The folder holding the running executable.
std::optional<std::string> executableDir();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share. On Windows %LOCALAPPDATA%.
std::optional<std::string> dataHome();

// True when files can be made in `dir`: an existing folder must be writable, a missing one
// needs a writable parent to be created in.
bool folderUsable(const std::filesystem::path& dir);

}  // namespace plumo::platform
