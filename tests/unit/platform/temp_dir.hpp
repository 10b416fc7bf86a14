/*
 * Gives each test its own new folder under the system temporary folder, deleted with its contents
 * on destruction, plus helpers that read a whole file and overwrite one in binary mode.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace plumo::platform::testing {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // create_directory returns false when the name already exists, so a new random name is tried
    // until a folder is really created.
    do {
      path_ = std::filesystem::temp_directory_path() / ("plumo-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  // Removal errors are ignored so that the destructor never throws.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Only builds the path of `name` inside the folder; it creates nothing.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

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
