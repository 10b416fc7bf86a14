#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::store {

inline constexpr std::string_view kProfilePrefix = "profile_";
inline constexpr std::string_view kHistoryPrefix = "history_";
inline constexpr std::string_view kJsonSuffix = ".json";

// prefix + lower-case login + ".json"; none when the login contains "/" or "\", so that no
// name can lead out of the profile folder.
std::optional<std::string> fileNameOf(std::string_view prefix, std::string_view login);

// The login part of a file name "<prefix><login>.json"; none for any other name.
std::optional<std::string> loginOfFileName(std::string_view prefix, std::string_view fileName);

// A folder itself, not a file or a link (listings skip folders only).
bool isFolderEntry(const std::filesystem::directory_entry& entry);

}  // namespace plumo::store
