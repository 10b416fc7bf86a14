#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plumo::platform {

// Paths from and to the program's UTF-8 text. A narrow string given to std::filesystem::path
// is read in the system's code page, which on Windows is not UTF-8: a Cyrillic login in a file
// name would come out garbled. char8_t text is UTF-8 on every system.
inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace plumo::platform
