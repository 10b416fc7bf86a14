#pragma once

#include <string>

namespace plumo::platform {

// A descriptor open for appending to the log file at `path` (UTF-8), created when missing;
// -1 when it cannot be opened. A symbolic link (on Windows any reparse point) is refused, so
// that a predictable name in a shared folder cannot redirect the writes.
int openLogDescriptor(const std::string& path);

}  // namespace plumo::platform
