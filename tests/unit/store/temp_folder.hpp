/*
 * Provides a test folder that exists for the life of one object, plus small functions to write,
 * read and inspect files in it. The constructor creates the folder and the destructor deletes it
 * with everything inside, so files made with the helpers belong under path().
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace plumo::store::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    // Loops until create_directory reports a new folder, so a name another run already holds is
    // retried with a fresh random number.
    do {
      path_ = std::filesystem::temp_directory_path() / ("plumo-store-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline unsigned permissionBits(const std::filesystem::path& p) {
  // Masks to the permission, set-id and sticky bits, so a file with mode 0644 returns 0644
  // whatever its file type.
  return static_cast<unsigned>(std::filesystem::status(p).permissions()) & 07777;
}

}  // namespace plumo::store::testing
