/*
 * Tests ProfileStore on POSIX. Each login gets a profile_<lowercased login>.json file in a folder
 * made on demand with mode 0700; the file is written with mode 0600. The plain password goes to
 * the credential store under the login and an empty room. The tests cover the exact JSON written,
 * listing, lenient reading, logins that would leave the folder, and removal. They also check how
 * an old in-file password or an unreachable credential store is handled so that a password is
 * never lost.
 */
#include <gtest/gtest.h>

#include "file_text.hpp"
#include "store/memory_credential_store.hpp"
#include "store/profile.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

using testing::permissionBits;
using testing::readText;
using testing::writeText;

// Builds a profile with only the login and an optional plain password set.
LocalProfile profileOf(std::string login, std::string password = "") {
  LocalProfile p;
  p.Login = std::move(login);
  p.PasswordPlain = std::move(password);
  return p;
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  // Two levels below the temporary folder, so the store must create the parent folders too.
  std::filesystem::path dir() const { return temp.path() / "nested" / "profiles"; }
  std::filesystem::path file(const std::string& name) const { return dir() / name; }

  test_support::TempDir temp{"plumo-store"};
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
  ProfileStore store{dir().string(), credentials};
};

TEST_F(ProfileStoreTest, CustomFolderIsCreatedOnFirstLookup) {
  // profileDir creates the folder as a side effect. The later tests call it before writing files
  // by hand.
  EXPECT_EQ(store.profileDir(), dir());
  EXPECT_TRUE(std::filesystem::is_directory(dir()));
  EXPECT_EQ(permissionBits(dir()), 0700u);
}

TEST_F(ProfileStoreTest, SaveWritesTheExactFileAndListsTheLogin) {
  LocalProfile p{.ID = "",
                 .Login = "Alice",
                 .DisplayName = "",
                 .Email = "",
                 .PasswordPlain = "",
                 .PasswordHash = "$2b$10$abc",
                 .Server = "<a&b>:9000 \"q\"\n"};
  ASSERT_EQ(store.saveProfile(p), std::nullopt);

  EXPECT_EQ(readText(file("profile_alice.json")),
            "{\n"
            "  \"id\": \"\",\n"
            "  \"login\": \"Alice\",\n"
            "  \"displayName\": \"\",\n"
            "  \"passwordHash\": \"$2b$10$abc\",\n"
            "  \"server\": \"\\u003ca\\u0026b\\u003e:9000 \\\"q\\\"\\n\"\n"
            "}");
  EXPECT_EQ(permissionBits(file("profile_alice.json")), 0600u);
  // Listing gives the lowercased login taken from the file name.
  EXPECT_EQ(store.ListProfiles(), std::vector<std::string>{"alice"});
}

TEST_F(ProfileStoreTest, SaveThenLoadKeepsEveryFieldAndThePassword) {
  LocalProfile p{.ID = "u1",
                 .Login = "Ваня",
                 .DisplayName = "Иван",
                 .Email = "v@example.org",
                 .PasswordPlain = "секрет",
                 .PasswordHash = "h",
                 .Server = "chat:9000"};
  ASSERT_EQ(store.saveProfile(p), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(file("profile_ваня.json")));
  // The password never reaches the file; it is stored under the lowercased login with an empty
  // room.
  EXPECT_EQ(readText(file("profile_ваня.json")).find("секрет"), std::string::npos);
  EXPECT_EQ(credentials->read({"ваня", ""}).secret, "секрет");

  auto loaded = store.loadProfile("ВАНЯ");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->ID, "u1");
  EXPECT_EQ(loaded->Login, "Ваня");
  EXPECT_EQ(loaded->DisplayName, "Иван");
  EXPECT_EQ(loaded->Email, "v@example.org");
  EXPECT_EQ(loaded->PasswordPlain, "секрет");
  EXPECT_EQ(loaded->PasswordHash, "h");
  EXPECT_EQ(loaded->Server, "chat:9000");

  p.PasswordPlain.clear();
  p.Email.clear();
  ASSERT_EQ(store.saveProfile(p), std::nullopt);
  // Saving with an empty password deletes the stored one, and the emptied email disappears from
  // the file.
  EXPECT_EQ(credentials->size(), 0u);
  EXPECT_EQ(readText(file("profile_ваня.json")).find("email"), std::string::npos);
}

TEST_F(ProfileStoreTest, ListingTakesOnlyProfileFilesInByteOrder) {
  std::filesystem::create_directories(file("profile_x.json"));
  for (const char* name : {"profile_bob.json", "profile_.json", "profile_Zed.json",
                           "profile_bob.txt", "history_bob.json", "profile_.jso"}) {
    writeText(file(name), "{}");
  }
  // Only regular files named profile_*.json count, even one with an empty login, so the folder
  // profile_x.json and the other names are skipped. Names come back in byte order, so Zed precedes
  // bob.
  EXPECT_EQ(store.ListProfiles(), (std::vector<std::string>{"", "Zed", "bob"}));
}

TEST(ProfileListing, MissingFolderListsNothing) {
  test_support::TempDir temp{"plumo-store"};
  writeText(temp.path() / "blocker", "");
  ProfileStore store((temp.path() / "blocker" / "sub").string(),
                     std::make_shared<MemoryCredentialStore>());
  // The folder cannot be created under a plain file, so listing is empty. Saving reports a folder
  // error that is not limited to the password.
  EXPECT_TRUE(store.ListProfiles().empty());
  auto err = store.saveProfile(profileOf("a"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->text.find("не удалось создать папку"), std::string::npos) << err->text;
  EXPECT_FALSE(err->passwordOnly);
}

TEST_F(ProfileStoreTest, ReadingMatchesKeysIgnoringCaseAndSkipsWhatDoesNotFit) {
  store.profileDir();
  writeText(file("profile_bob.json"),
            R"({"LOGIN": "bob", "DisplayNAME": 5, "server": null, "extra": {"a": 1},)"
            R"( "Email": "b@x", "email": "later@x", "id": ["no"]})");
  // Keys match ignoring case, wrong types and null leave fields empty, and unknown keys are
  // ignored. A later duplicate key wins, so email replaces Email.
  auto p = store.loadProfile("bob");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Login, "bob");
  EXPECT_EQ(p->DisplayName, "");
  EXPECT_EQ(p->Server, "");
  EXPECT_EQ(p->Email, "later@x");
  EXPECT_EQ(p->ID, "");
}

TEST_F(ProfileStoreTest, UnreadableFilesGiveNoProfile) {
  store.profileDir();
  // Truncated JSON, a non-object, trailing content after the object and an empty file all give no
  // profile.
  for (const char* text : {"{\"login\": \"bob\"", "[1]", "{} {}", ""}) {
    writeText(file("profile_bob.json"), text);
    EXPECT_FALSE(store.loadProfile("bob")) << text;
  }
  EXPECT_FALSE(store.loadProfile("nobody"));
}

TEST_F(ProfileStoreTest, LoginsWithSlashesTouchNoFile) {
  store.profileDir();
  for (const char* login : {"../evil", "a\\b", "/"}) {
    EXPECT_FALSE(store.profilePath(login)) << login;
    EXPECT_FALSE(store.loadProfile(login)) << login;
    EXPECT_TRUE(store.saveProfile(profileOf(login, "pw"))) << login;
  }
  EXPECT_EQ(credentials->size(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir()));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "nested" / "evil.json"));
}

TEST_F(ProfileStoreTest, OldPlainPasswordMovesIntoTheCredentialStoreOnSave) {
  store.profileDir();
  // Older file layout with the password stored as passwordPlain in the JSON.
  writeText(file("profile_bob.json"), R"({"login": "Bob", "passwordPlain": "old"})");
  auto p = store.loadProfile("bob");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->PasswordPlain, "old");

  // The save moves the password into the store and drops it from the file.
  ASSERT_EQ(store.saveProfile(*p), std::nullopt);
  EXPECT_EQ(readText(file("profile_bob.json")).find("passwordPlain"), std::string::npos);
  EXPECT_EQ(credentials->read({"bob", ""}).secret, "old");
}

TEST_F(ProfileStoreTest, CredentialStoreEntryWinsOverTheFile) {
  store.profileDir();
  writeText(file("profile_bob.json"), R"({"login": "bob", "passwordPlain": "stale"})");
  ASSERT_EQ(credentials->write({"bob", ""}, "fresh"), std::nullopt);
  // The store's value is used over the file's.
  EXPECT_EQ(store.loadProfile("bob")->PasswordPlain, "fresh");
}

TEST_F(ProfileStoreTest, UnreachableCredentialStoreNeverLosesTheOldPassword) {
  store.profileDir();
  writeText(file("profile_bob.json"), R"({"login": "bob", "passwordPlain": "old"})");
  credentials->setReachable(false);

  auto p = store.loadProfile("bob");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->PasswordPlain, "old");
  p->DisplayName = "Боб";
  p->PasswordPlain = "new";
  // savedPasswordUnknown reports, even for the uppercase login, that the stored password could not
  // be checked.
  EXPECT_TRUE(store.savedPasswordUnknown("BOB"));
  // The save still writes the other fields and keeps the old file password. It returns
  // kCredentialStoreUnavailable marked passwordOnly, and the new password is written nowhere.
  auto err = store.saveProfile(*p);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text, kCredentialStoreUnavailable);
  EXPECT_TRUE(err->passwordOnly);

  const std::string text = readText(file("profile_bob.json"));
  EXPECT_NE(text.find("\"displayName\": \"Боб\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"passwordPlain\": \"old\""), std::string::npos) << text;
  EXPECT_EQ(text.find("new"), std::string::npos) << text;

  credentials->setReachable(true);
  // Once the store is reachable again, the save puts new in the store and removes passwordPlain
  // from the file.
  ASSERT_EQ(store.saveProfile(*p), std::nullopt);
  EXPECT_EQ(readText(file("profile_bob.json")).find("passwordPlain"), std::string::npos);
  EXPECT_EQ(credentials->read({"bob", ""}).secret, "new");
}

TEST_F(ProfileStoreTest, PasswordThatCouldNotBeReadSurvivesTheNextSave) {
  ASSERT_EQ(store.saveProfile(profileOf("bob", "kept")), std::nullopt);
  credentials->setReachable(false);
  auto p = store.loadProfile("bob");
  ASSERT_TRUE(p);
  // With the store unreachable, the profile loads with an empty password.
  EXPECT_EQ(p->PasswordPlain, "");

  EXPECT_TRUE(store.savedPasswordUnknown("bob"));
  credentials->setReachable(true);
  p->DisplayName = "Боб";
  // Saving that empty password does not delete kept, since it was never read.
  ASSERT_EQ(store.saveProfile(*p), std::nullopt);
  EXPECT_EQ(credentials->read({"bob", ""}).secret, "kept");

  p = store.loadProfile("bob");
  p->PasswordPlain.clear();
  // After a reload that did read kept, clearing the password does delete it.
  ASSERT_EQ(store.saveProfile(*p), std::nullopt);
  EXPECT_FALSE(credentials->read({"bob", ""}).secret);
}

TEST_F(ProfileStoreTest, RemovalDeletesProfileAndHistoryFilesWithTheirPasswords) {
  store.profileDir();
  for (const char* name :
       {"profile_bob.json", "history_bob.json", "profile_old.bak", "notes.txt", "history_"}) {
    writeText(file(name), "{}");
  }
  std::filesystem::create_directories(file("profile_dir.json"));
  ASSERT_EQ(credentials->write({"bob", ""}, "a"), std::nullopt);
  ASSERT_EQ(credentials->write({"bob", "chess"}, "b"), std::nullopt);
  ASSERT_EQ(credentials->write({"carol", ""}, "c"), std::nullopt);

  // Regular files named profile_* or history_* are deleted, while notes.txt and the folder
  // profile_dir.json stay. Bob's entries go with his files, and carol, who has no file, keeps
  // hers.
  store.removeProfiles();

  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir())) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "profile_dir.json"}));
  EXPECT_FALSE(credentials->read({"bob", ""}).secret);
  EXPECT_FALSE(credentials->read({"bob", "chess"}).secret);
  EXPECT_EQ(credentials->read({"carol", ""}).secret, "c");
}

}  // namespace
}  // namespace plumo::store
