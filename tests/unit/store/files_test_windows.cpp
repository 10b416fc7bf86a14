// Profile and history files on Windows: names in UTF-16 from the UTF-8 logins, replacement in
// one step, and the errors in Russian.
#include <gtest/gtest.h>

#include "file_text.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_system.hpp"
#include "store/history.hpp"
#include "store/memory_credential_store.hpp"
#include "store/profile.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

namespace fs = std::filesystem;

TEST(WindowsFiles, CyrillicLoginsAndFoldersKeepTheirNames) {
  test_support::TempDir temp{"plumo-store"};
  const fs::path dir = temp.path() / L"профили" / L"мои";
  auto credentials = std::make_shared<MemoryCredentialStore>();
  // utf8Of turns the wide path into the UTF-8 string the store takes, so the Cyrillic folder names
  // must survive the round trip.
  ProfileStore store(platform::utf8Of(dir), credentials);
  LocalProfile profile{.ID = "7",
                       .Login = "Вася",
                       .DisplayName = "Василий",
                       .Email = "",
                       .PasswordPlain = "секрет",
                       .PasswordHash = "",
                       .Server = "localhost:9000"};
  ASSERT_EQ(store.saveProfile(profile), std::nullopt);

  // The file name carries the login lowered to вася, which checks Cyrillic case folding as well as
  // wide-character file names.
  EXPECT_TRUE(fs::is_regular_file(dir / L"profile_вася.json"));
  EXPECT_EQ(store.ListProfiles(), std::vector<std::string>{"вася"});
  // Lookup by ВАСЯ finds the same file, since logins are matched ignoring case.
  auto loaded = store.loadProfile("ВАСЯ");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->DisplayName, "Василий");
  EXPECT_EQ(loaded->PasswordPlain, "секрет");

  History history = loadHistory(store, "Вася");
  history.RememberRoom("Общий", "", false);  // written through at once
  EXPECT_TRUE(fs::is_regular_file(dir / L"history_вася.json"));
  // A fresh load by the lowercase login reads back the room the first history wrote.
  EXPECT_EQ(loadHistory(store, "вася").MyRoomsList().at(0).Name, "Общий");

  // Removal deletes both the profile and the history file, leaving the nested folder empty.
  store.removeProfiles();
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(WindowsFiles, ReplaceLeavesOnlyTheNewContent) {
  test_support::TempDir temp{"plumo-store"};
  const fs::path file = temp.path() / L"файл.json";
  ASSERT_EQ(replaceFile(file, "старое"), std::nullopt);
  ASSERT_EQ(replaceFile(file, "новое"), std::nullopt);
  EXPECT_EQ(readFile(file), "новое");
  // Exactly one entry in the folder shows that replacement left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
  // Reading a folder or a missing path gives no value instead of an error.
  EXPECT_EQ(readFile(temp.path()), std::nullopt);  // a folder is not a file
  EXPECT_EQ(readFile(temp.path() / L"нет"), std::nullopt);
}

TEST(WindowsFiles, FailuresSayWhatAndWhere) {
  test_support::TempDir temp{"plumo-store"};
  // A plain file named busy stands where a folder has to be created, so creating anything inside
  // it fails.
  testing::writeText(temp.path() / "busy", "");
  const auto folder = makeFolders(temp.path() / "busy" / "inside");
  ASSERT_TRUE(folder.has_value());
  // The message must give both the Russian wording and the path involved.
  EXPECT_NE(folder->text.find("не удалось создать папку"), std::string::npos) << folder->text;
  EXPECT_NE(folder->text.find("busy"), std::string::npos) << folder->text;

  // The parent folder does not exist, so the write fails. The message adds the system's reason in
  // Russian.
  const auto write = replaceFile(temp.path() / "missing" / "file.json", "x");
  ASSERT_TRUE(write.has_value());
  EXPECT_NE(write->text.find("не удалось записать файл"), std::string::npos) << write->text;
  EXPECT_NE(write->text.find("нет такого файла или папки"), std::string::npos) << write->text;
}

}  // namespace
}  // namespace plumo::store
