#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace plumo::e2e {

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace plumo::e2e
