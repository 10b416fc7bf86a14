/*
 * Reads a whole file into a string and overwrites a file with a string, both in binary mode so
 * line endings pass through unchanged.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace plumo::platform::testing {

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace plumo::platform::testing
