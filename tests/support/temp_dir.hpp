#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace plumo::test_support {

// A fresh folder of the test's own under the system's temporary folder (`prefix` and a random
// number), open to its owner only and removed with everything in it. Its path is empty when
// no folder could be made, so that a harness can report that as a value.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "plumo-test") {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return;
    std::random_device random;
    // create_directory refuses a name that exists, a planted link among them.
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = base / (std::string(prefix) + "-" + std::to_string(random()));
      if (fs::create_directory(candidate, ec)) {
        fs::permissions(candidate, fs::perms::owner_all, ec);
        path_ = std::move(candidate);
        return;
      }
      if (ec) return;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace plumo::test_support
