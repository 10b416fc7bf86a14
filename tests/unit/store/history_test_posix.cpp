/*
 * Tests History, the per-login room record kept in history_<login>.json beside the profiles. It
 * holds a data map of room lines and a myRooms map of remembered rooms keyed by lowercase name.
 * Room passwords live in the credential store under the login and room. Each change is written to
 * the file at once. The tests check the exact JSON written, lenient reading, moving old in-file
 * passwords into the credential store, and keeping passwords when that store cannot be reached.
 */
#include <gtest/gtest.h>

#include "file_text.hpp"
#include "store/history.hpp"
#include "store/memory_credential_store.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

using testing::permissionBits;
using testing::readText;
using testing::writeText;

// The fixture's store points at a fresh temporary folder, and every history is opened for login
// Bob, whose file is history_bob.json.
class HistoryTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return temp.path() / "history_bob.json"; }
  History open() { return loadHistory(store, "Bob"); }
  void givenFile(const std::string& text) { writeText(file(), text); }

  test_support::TempDir temp{"plumo-store"};
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
  ProfileStore store{temp.path().string(), credentials};
};

TEST_F(HistoryTest, RememberingWritesTheExactFile) {
  givenFile(R"({"data": {"z": ["b"], "chess": ["<1>", "a&b"], "Alpha": []}})");
  History h = open();
  h.RememberRoom("Chess", "pw", false);
  // Remembering chess again in another case reuses the lowercase key, updating the name and admin
  // flag while keeping the password pw.
  h.RememberRoom("CHESS", "", true);
  h.RememberRoom("Ёлка", "", false);

  // Keys come out sorted, isAdmin appears only when true, and no password is written, since
  // passwords go to the credential store.
  EXPECT_EQ(readText(file()),
            "{\n"
            "  \"data\": {\n"
            "    \"Alpha\": [],\n"
            "    \"chess\": [\n"
            "      \"\\u003c1\\u003e\",\n"
            "      \"a\\u0026b\"\n"
            "    ],\n"
            "    \"z\": [\n"
            "      \"b\"\n"
            "    ]\n"
            "  },\n"
            "  \"myRooms\": {\n"
            "    \"chess\": {\n"
            "      \"name\": \"CHESS\",\n"
            "      \"isAdmin\": true\n"
            "    },\n"
            "    \"ёлка\": {\n"
            "      \"name\": \"Ёлка\"\n"
            "    }\n"
            "  }\n"
            "}");
  EXPECT_EQ(permissionBits(file()), 0600u);
  EXPECT_EQ(h.MyRooms().size(), 2u);
  EXPECT_EQ(h.RoomPassword("cHeSs"), "pw");
  // The credential key uses the lowercased login and room.
  EXPECT_EQ(credentials->read({"bob", "chess"}).secret, "pw");
}

TEST_F(HistoryTest, RememberingAgainKeepsPasswordAndAdminFlag) {
  History h = open();
  h.RememberRoom("chess", "pw", true);
  h.RememberRoom("Chess", "", false);
  const RoomEntry& e = h.MyRooms().at("chess");
  EXPECT_EQ(e.Name, "Chess");
  EXPECT_EQ(e.Password, "pw");
  EXPECT_TRUE(e.IsAdmin);

  h.RememberRoom("go", "", false);
  // A room remembered with an empty password has no password.
  EXPECT_EQ(h.RoomPassword("go"), std::nullopt);
  EXPECT_EQ(h.RoomPassword("unknown"), std::nullopt);
}

TEST_F(HistoryTest, ForgettingDropsLinesEntryAndPassword) {
  givenFile(R"({"data": {"chess": ["x"], "go": ["y"]}})");
  History h = open();
  h.RememberRoom("Chess", "pw", false);
  h.ForgetRoom("CHESS");
  // Forgetting a room that was never remembered does nothing.
  h.ForgetRoom("never-there");

  EXPECT_FALSE(h.Data().contains("chess"));
  EXPECT_TRUE(h.Data().contains("go"));
  EXPECT_TRUE(h.MyRooms().empty());
  // The credential store is empty, so forgetting chess also removed its password.
  EXPECT_EQ(credentials->size(), 0u);
  EXPECT_EQ(readText(file()).find("chess"), std::string::npos);
}

TEST_F(HistoryTest, ReadingSkipsWhatDoesNotFit) {
  struct Case {
    const char* file;
    std::size_t lines;  // rooms under "data"
    std::size_t rooms;  // rooms under "myRooms"
  };
  // Keys match ignoring case, and non-object rooms are dropped. A file that does not parse, or
  // whose top level is not an object, gives an empty history.
  for (const Case& c : {
           Case{R"({"myRooms": null, "data": null})", 0, 0},
           Case{R"({"DATA": {"a": ["x", 5], "b": 7, "c": null}, "MyRooms": {"r": {"NAME": "R"}}})",
                2, 1},
           Case{R"({"myRooms": {"r": "text", "s": [], "t": {"name": 1, "closed": "yes"}}})", 0, 1},
           Case{R"({"data": {"a": ["x"]})", 0, 0},
           Case{R"(["data"])", 0, 0},
       }) {
    givenFile(c.file);
    History h = open();
    EXPECT_EQ(h.Data().size(), c.lines) << c.file;
    EXPECT_EQ(h.MyRooms().size(), c.rooms) << c.file;
  }

  // Within a kept entry only wrong-typed values are dropped: the number 5 is skipped, name 1
  // leaves the name empty, and Closed matches closed.
  givenFile(R"({"data": {"a": ["x", 5, "y"]}, "myRooms": {"t": {"name": 1, "Closed": true}}})");
  History h = open();
  EXPECT_EQ(h.Data().at("a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(h.MyRooms().at("t").Name, "");
  EXPECT_TRUE(h.MyRooms().at("t").Closed);
}

TEST_F(HistoryTest, NullMapsAreWrittenBackAsEmptyObjects) {
  givenFile(R"({"data": null, "myRooms": null})");
  // save() rewrites the file from what was read, turning null maps into {}.
  open().save();
  EXPECT_EQ(readText(file()), "{\n  \"data\": {},\n  \"myRooms\": {}\n}");
}

TEST_F(HistoryTest, OldFilePasswordsMoveIntoTheCredentialStore) {
  // The chess password is only in the file. The go copy in the file is older than the store entry
  // written just below.
  const std::string old =
      R"({"myRooms": {"chess": {"name": "Chess", "password": "p1", "hasPassword": true},)"
      R"( "go": {"name": "Go", "password": "stale"}}})";
  givenFile(old);
  ASSERT_EQ(credentials->write({"bob", "go"}, "fresh"), std::nullopt);

  History h = open();
  EXPECT_EQ(h.RoomPassword("chess"), "p1");
  // The credential store wins over the file's copy for go.
  EXPECT_EQ(h.RoomPassword("go"), "fresh");

  // With the store unreachable, the save keeps p1 in the file rather than lose it, but drops stale
  // because the store already holds go's password.
  credentials->setReachable(false);
  h.save();
  const std::string kept = readText(file());
  EXPECT_NE(kept.find("\"password\": \"p1\""), std::string::npos) << kept;
  EXPECT_EQ(kept.find("stale"), std::string::npos) << kept;

  credentials->setReachable(true);
  // Once the store is reachable, the save moves p1 into it and no password stays in the file.
  h.save();
  EXPECT_EQ(readText(file()).find("password\""), std::string::npos) << readText(file());
  EXPECT_EQ(credentials->read({"bob", "chess"}).secret, "p1");
  EXPECT_EQ(credentials->read({"bob", "go"}).secret, "fresh");
}

TEST_F(HistoryTest, SaveLeavesExactlyTheRememberedPasswordsOfTheLogin) {
  ASSERT_EQ(credentials->write({"bob", "gone"}, "x"), std::nullopt);
  ASSERT_EQ(credentials->write({"carol", "chess"}, "y"), std::nullopt);
  History h = open();
  // Remembering saves, and saving makes bob's store entries match myRooms: gone is deleted, while
  // carol's entries are not touched.
  h.RememberRoom("Chess", "pw", false);

  EXPECT_FALSE(credentials->read({"bob", "gone"}).secret);
  EXPECT_EQ(credentials->read({"bob", "chess"}).secret, "pw");
  EXPECT_EQ(credentials->read({"carol", "chess"}).secret, "y");
}

TEST_F(HistoryTest, PasswordsThatCouldNotBeReadSurviveUntilTheRoomIsForgotten) {
  // A throwaway History stores kept; the next open cannot read it back while the store is
  // unreachable.
  open().RememberRoom("chess", "kept", false);
  credentials->setReachable(false);
  History h = open();
  EXPECT_EQ(h.RoomPassword("chess"), std::nullopt);

  credentials->setReachable(true);
  h.RememberRoom("go", "g", false);
  // A later save does not erase the unread password, since its value was never known.
  EXPECT_EQ(credentials->read({"bob", "chess"}).secret, "kept");

  h.ForgetRoom("chess");
  // Only forgetting the room deletes it.
  EXPECT_FALSE(credentials->read({"bob", "chess"}).secret);
  EXPECT_EQ(credentials->read({"bob", "go"}).secret, "g");
}

TEST_F(HistoryTest, ServerRoomListReplacesTheRoomsAndCarriesPasswords) {
  History h = open();
  h.RememberRoom("chess", "p1", false);
  h.RememberRoom("go", "p2", true);

  // The server list replaces myRooms. CHESS matches chess ignoring case and keeps p1, IsOwner
  // becomes IsAdmin, go is dropped with its password, and New arrives without one.
  h.ReplaceMyRooms(
      {{.Name = "CHESS", .HasPassword = true, .IsOwner = true, .IsModerator = true, .Closed = true},
       {.Name = "New",
        .HasPassword = false,
        .IsOwner = false,
        .IsModerator = false,
        .Closed = false}});

  ASSERT_EQ(h.MyRooms().size(), 2u);
  const RoomEntry& chess = h.MyRooms().at("chess");
  EXPECT_EQ(chess.Name, "CHESS");
  EXPECT_EQ(chess.Password, "p1");
  EXPECT_TRUE(chess.HasPassword && chess.IsAdmin && chess.IsModerator && chess.Closed);
  EXPECT_EQ(h.RoomPassword("new"), std::nullopt);
  EXPECT_FALSE(credentials->read({"bob", "go"}).secret);
  // A fresh load still sees p1, so the replacement was saved.
  EXPECT_EQ(loadHistory(store, "bob").RoomPassword("chess"), "p1");
}

TEST_F(HistoryTest, PasswordNoticesVoidTheRememberedPassword) {
  History h = open();
  h.RememberRoom("chess", "p1", false);
  // A change notice sets HasPassword and voids the remembered password both in memory and in the
  // store.
  h.RoomPasswordChanged("Chess", true);
  EXPECT_TRUE(h.MyRooms().at("chess").HasPassword);
  EXPECT_EQ(h.RoomPassword("chess"), std::nullopt);
  EXPECT_EQ(credentials->size(), 0u);

  h.RoomPasswordChanged("chess", false);
  EXPECT_FALSE(h.MyRooms().at("chess").HasPassword);
  // A notice for an unknown room adds no entry.
  h.RoomPasswordChanged("unknown", true);
  EXPECT_EQ(h.MyRooms().size(), 1u);
}

TEST_F(HistoryTest, ListIsOrderedByLowerCaseName) {
  History h = open();
  for (const char* room : {"beta", "Alpha", "ГОРА", "Zeta", "арка"})
    h.RememberRoom(room, "", false);
  std::vector<std::string> names;
  for (const auto& e : h.MyRoomsList()) names.push_back(e.Name);
  // Order is by lowercased name in byte order, so Latin names come before Cyrillic ones and ГОРА
  // sorts as гора after арка.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Zeta", "арка", "ГОРА"}));
}

TEST_F(HistoryTest, LoginWithSlashLivesInMemoryOnly) {
  // A login with a slash gets no file, so the history lives only in memory and writes nothing to
  // the folder or the credential store.
  History h = loadHistory(store, "../bob");
  h.RememberRoom("chess", "pw", true);
  EXPECT_FALSE(h.file());
  EXPECT_EQ(h.RoomPassword("chess"), "pw");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  EXPECT_EQ(credentials->size(), 0u);
}

}  // namespace
}  // namespace plumo::store
