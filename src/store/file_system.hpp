#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/error.hpp"

namespace plumo::store {

// Creates `dir` and its missing parents with permission bits 0700 (existing folders are left
// as they are).
std::optional<Error> makeFolders(const std::filesystem::path& dir);

// Replaces the content of `path` as one step: the text goes to a temporary file in the same
// folder, reaches the disk, and is renamed over the old file. A crash or a full disk leaves
// either the old or the new content, never a mix. The file gets permission bits 0600 (on
// Windows the access rules of its folder).
std::optional<Error> replaceFile(const std::filesystem::path& path, std::string_view content);

// The whole content of a regular file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Russian description of a system error number (errno).
std::string describeErrno(int err);

}  // namespace plumo::store
