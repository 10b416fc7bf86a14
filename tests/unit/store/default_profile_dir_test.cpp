/*
 * Checks, case by case, which profile folder chooseDefaultProfileDir picks from three known paths.
 * It picks plumo-data beside the program when that folder exists or can be made, otherwise plumo
 * under the data folder, and a relative plumo-data when nothing is known.
 */
#include "store/default_profile_dir.hpp"

#include <gtest/gtest.h>

#include "file_text.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

namespace fs = std::filesystem;

TEST(DefaultProfileDir, BesideTheProgramUnlessItCannotBeWritten) {
  test_support::TempDir temp{"plumo-store"};
  const fs::path root = temp.path();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "kept" / "plumo-data");
  fs::create_directories(root / "taken");
  // A plain file named plumo-data blocks the folder, so the choice falls back to the data folder.
  testing::writeText(root / "taken" / "plumo-data", "");
  // A file named file makes any folder beneath it impossible to create.
  testing::writeText(root / "file", "");
  const fs::path data = root / "share";

  struct Case {
    const char* name;
    FolderFacts facts;
    fs::path expected;
  };
  const Case cases[] = {
      {"writable program folder", {root / "bin", root, data}, root / "bin" / "plumo-data"},
      {"existing data folder", {root / "kept", root, data}, root / "kept" / "plumo-data"},
      {"program folder cannot be made", {root / "file" / "bin", root, data}, data / "plumo"},
      {"name taken by a file", {root / "taken", root, data}, data / "plumo"},
      {"no data folder known", {root / "file" / "bin", {}, {}}, root / "file/bin/plumo-data"},
      {"program path unknown", {{}, root, data}, root / "plumo-data"},
      {"nothing known", {{}, {}, {}}, "plumo-data"},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure to tell the rows apart.
    EXPECT_EQ(chooseDefaultProfileDir(c.facts), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace plumo::store
