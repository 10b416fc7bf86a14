/*
 * Drives a test server through scripted clients to check how logins, room names and display names
 * are compared and vetted. Each test first creates the names that already exist, then sends new
 * spellings one at a time and checks only the first answer: either a refusal code or success. The
 * last test writes users and rooms straight into the database, with keys made by SQLite's lower(),
 * and restarts the server. It then checks that both rows of a near-duplicate pair can still be
 * reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/password.hpp"
#include "core/sqlite_database.hpp"
#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

// The spellings under test, written out so that no editor folds them together.
const std::string kCafeComposed = "Caf\u00E9";
// Composed and decomposed spellings of the same word, which the server is expected to treat as one
// name.
const std::string kCafeDecomposed = "Cafe\u0301";
const std::string kZeroWidthSpace = "\u200B";
const std::string kCyrillicA = "\u0430";

struct NameCase {
  std::string name;
  std::string firstAnswer;  // "register_ok", or the refusal's code
};

TEST(NamesTest, LoginsCompareInOneNormalFormWithoutCaseAndHiddenCharactersAreRefused) {
  TestServer server;
  // These three are registered before any case runs, so every case below is checked against them.
  for (const char* existing : {kCafeComposed.c_str(), "straße", "alice3"}) {
    ScriptedClient(server.address()).signUp(existing);
  }
  // The first four cases need both normalization and full case folding: CAF with capital É matches
  // the stored Café, and STRASSE or Strasse matches straße only if ß folds to ss.
  const NameCase cases[] = {
      {kCafeDecomposed, "login_taken"},
      {"CAF\u00C9", "login_taken"},
      {"STRASSE", "login_taken"},
      {"Strasse", "login_taken"},
      {"alice3" + kZeroWidthSpace, "bad_login"},
      {"ali\u200Dce", "bad_login"},  // zero-width joiner
      {"ali\u00ADce", "bad_login"},  // soft hyphen
      {"\u3164", "bad_login"},       // Hangul filler, a blank letter
      {"ali\u2028ce", "bad_login"},  // line separator
      {"\u200Falice", "bad_login"},  // right-to-left mark
      {"ali\u061Cce", "bad_login"},  // Arabic letter mark
      // Overrides and isolates never reach the rules: the wire decoder drops them.
      {"\u202Ealice3", "login_taken"},
      {kCyrillicA + "lice3", "register_ok"},  // another script is another name
  };
  // Each case opens a new connection, so each one sends its own first auth request on a fresh
  // session.
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClient client(server.address());
    client.send(Message{.Type = "auth", .Login = c.name, .Password = "пароль"});
    const Message answer = client.next();
    // Success is compared by its type and a refusal by its code. For example, a taken login is
    // expected as login_taken, not as its register_fail type.
    EXPECT_EQ(answer.Type == "register_ok" ? answer.Type : answer.Code, c.firstAnswer)
        << answer.Text;
    // A hidden-character refusal must also explain itself: its text has to contain the given
    // Russian word, not just the code.
    if (answer.Code == "bad_login") {
      EXPECT_NE(answer.Text.find("невидимые"), std::string::npos);
    }
  }
  // Any spelling of a login reaches its account.
  ScriptedClient client(server.address());
  // The decomposed spelling logs into the account stored in composed form, and the answer carries
  // the stored spelling.
  const Message login = client.logIn(kCafeDecomposed);
  EXPECT_EQ(login.Type, "login_ok");
  EXPECT_EQ(login.Login, kCafeComposed);
}

TEST(NamesTest, RoomNamesCompareLikeLoginsAndDisplayNamesRefuseHiddenCharacters) {
  TestServer server;
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  // Every creation leaves anna inside the new room. Skipping to its member list, the last answer
  // of a creation, keeps the next answer read the one that belongs to the next request.
  for (const std::string& room : {kCafeComposed, std::string("straße")}) {
    anna.send(Message{.Type = "create_room", .Room = room});
    anna.skipTo("members");
  }
  const NameCase cases[] = {
      {kCafeDecomposed, "room_exists"},
      {"STRASSE", "room_exists"},
      {"Ко" + kZeroWidthSpace + "мната", "bad_room_name"},
      {"\u200FКомната", "bad_room_name"},  // right-to-left mark
      {"Caf" + kCyrillicA, "system"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    anna.send(Message{.Type = "create_room", .Room = c.name});
    const Message answer = anna.next();
    // Refusals are compared by code and successes by type, which is system for a room that was
    // created.
    EXPECT_EQ(answer.Type == "error" ? answer.Code : answer.Type, c.firstAnswer) << answer.Text;
    // Only a successful creation sends further answers, up to the member list; a refusal ends with
    // the error.
    if (answer.Type == "system") anna.skipTo("members");
  }
  // A rename goes through the same hidden-character check as a creation.
  anna.send(Message{.Type = "edit_room", .Room = "straße", .NewName = "a" + kZeroWidthSpace});
  EXPECT_EQ(anna.expect("error").Code, "bad_room_name");

  ScriptedClient boris(server.address());
  boris.signUp("boris");
  // Upper case plus a decomposed É still reaches Café, and the history answer names the room in
  // its stored spelling.
  boris.send(Message{.Type = "join_room", .Room = "CAFE\u0301"});
  EXPECT_EQ(boris.skipTo("history").Room, kCafeComposed);
  boris.skipTo("members");
  // A trailing left-to-right mark is enough to refuse a display name.
  boris.send(Message{.Type = "set_display", .DisplayName = "Анна\u200E"});
  EXPECT_EQ(boris.expect("error").Code, "bad_display");
  ScriptedClient vera(server.address());
  // Display names are also checked inside the registering auth request, where the refusal arrives
  // as register_fail.
  vera.send(Message{.Type = "auth", .Login = "vera", .DisplayName = "\u200B", .Password = "x"});
  EXPECT_EQ(vera.expect("register_fail").Code, "bad_display");
}

// A database written when names were only lower-cased may hold two names that are one name
// now. Both stay: the older keeps every spelling, the newer its exact one.
TEST(NamesTest, NamesStoredUnderTheOlderKeysKeepWorking) {
  TestServer server;
  ScriptedClient(server.address()).signUp("anna");
  {
    std::string error;
    // The test server's database file is opened directly, so rows can be written under keys the
    // server would not produce itself.
    auto db = Database::open((server.dataDir() / "plumo.db").string(), error);
    ASSERT_TRUE(db) << error;
    const std::string hash = hashPassword("пароль");
    for (const char* login : {"Straße", "STRASSE"}) {
      Statement insert(*db,
                       "INSERT INTO users(login, login_key, password_hash) VALUES(?, lower(?), ?)");
      ASSERT_TRUE(insert.bind(login).bind(login).bind(hash).run());
    }
    for (const std::string& room : {kCafeComposed, kCafeDecomposed}) {
      Statement insert(*db,
                       "INSERT INTO rooms(name, name_key, owner_id) VALUES(?, lower(?), "
                       "(SELECT id FROM users WHERE login = 'anna'))");
      ASSERT_TRUE(insert.bind(room).bind(room).run());
    }
    // Marks the database as schema version 0 before the restart, so the restarted server opens it
    // as an old database.
    ASSERT_TRUE(db->exec("PRAGMA user_version = 0"));
  }
  server.restart();

  struct LoginCase {
    std::string typed, account;
  };
  // Each exact spelling reaches its own row, and any other spelling goes to the older one. For
  // example, strasse reaches Straße, even though it equals STRASSE's old key.
  const LoginCase logins[] = {
      {"STRASSE", "STRASSE"}, {"strasse", "Straße"}, {"STRAßE", "Straße"}, {"anna", "anna"}};
  for (const LoginCase& c : logins) {
    SCOPED_TRACE(c.typed);
    ScriptedClient client(server.address());
    const Message answer = client.logIn(c.typed);
    EXPECT_EQ(answer.Type, "login_ok") << answer.Text;
    EXPECT_EQ(answer.Login, c.account);
  }
  ScriptedClient anna(server.address());
  ASSERT_EQ(anna.logIn("anna").Type, "login_ok");
  // The rooms follow the same rule: the decomposed room answers only to its exact spelling, and
  // CAFÉ reaches the older, composed room.
  for (const auto& [typed, room] :
       {std::pair{kCafeDecomposed, kCafeDecomposed}, std::pair{std::string("CAFÉ"), kCafeComposed},
        std::pair{kCafeComposed, kCafeComposed}}) {
    anna.send(Message{.Type = "join_room", .Room = typed});
    EXPECT_EQ(anna.skipTo("history").Room, room) << typed;
  }
  anna.send(Message{.Type = "list_rooms"});
  // Neither row is merged away: both rooms are still listed.
  EXPECT_EQ(anna.skipTo("rooms").RoomsInfo.size(), 2u);
  ScriptedClient late(server.address());
  // A new registration under yet another spelling is still refused as taken.
  late.send(Message{.Type = "auth", .Login = "strasse", .Password = "x"});
  EXPECT_EQ(late.expect("register_fail").Code, "login_taken");
}

}  // namespace
}  // namespace plumo::server::testing
