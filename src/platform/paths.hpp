#pragma once

#include <optional>
#include <string>

namespace plumo::platform {

// $TMPDIR when set and not empty, else "/tmp".
std::string tempDir();

// $HOME when set and not empty, else the home folder of the user's account entry.
std::optional<std::string> homeDir();

// The folder holding the running executable, from /proc/self/exe.
std::optional<std::string> executableDir();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::optional<std::string> dataHome();

}  // namespace plumo::platform
