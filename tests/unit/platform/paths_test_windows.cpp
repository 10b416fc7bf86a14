/*
 * Checks the Windows folder helpers: that the executable, temporary, home and data folders are
 * found, and that folderUsable tells whether files can be made in a folder, using Cyrillic names
 * to cover non-ASCII paths.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.hpp"
#include "platform/utf8_path.hpp"
#include "support/temp_dir.hpp"

namespace plumo::platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsPaths, FoldersComeFromTheSystem) {
  const auto exe = executableDir();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(fs::exists(pathFromUtf8(*exe) / L"platform_test.exe")) << *exe;
  EXPECT_TRUE(fs::is_directory(pathFromUtf8(tempDir()))) << tempDir();
  // The temporary folder is given without a trailing backslash.
  EXPECT_NE(tempDir().back(), '\\');
  EXPECT_TRUE(homeDir().has_value());
  EXPECT_TRUE(dataHome().has_value());
}

// A folder is usable when it exists, or when it is missing but its parent can take it. A missing
// parent or a file in the path makes it unusable. The probe file folderUsable writes must be
// removed afterwards.
TEST(WindowsPaths, AFolderIsUsableWhenFilesCanBeMadeInIt) {
  test_support::TempDir temp;
  const fs::path root = temp.path();
  fs::create_directories(root / L"папка");
  std::ofstream(root / L"файл") << "";
  struct Case {
    const char* name;
    fs::path dir;
    bool usable;
  } cases[] = {
      {"existing folder", root / L"папка", true},
      {"missing folder in a writable one", root / L"новая", true},
      {"missing parent", root / L"нет" / L"новая", false},
      {"a file", root / L"файл", false},
      {"below a file", root / L"файл" / L"новая", false},
  };
  for (const Case& c : cases) EXPECT_EQ(folderUsable(c.dir), c.usable) << c.name;
  EXPECT_TRUE(fs::is_empty(root / L"папка"));  // the probe file is gone
}

}  // namespace
}  // namespace plumo::platform
