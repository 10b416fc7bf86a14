/*
 * Tests account handling end to end: registration, refused registrations, login with long
 * passwords, the first-message rule, display name and password changes, password recovery and
 * taking over a login that is already in use. Each test starts its own TestServer from the fixture
 * and talks to it through ScriptedClient connections, which send requests and wait for the answers
 * of a given type. Several tests log out and wait for the connection to close before logging in
 * again, because a live session keeps its login and refuses a second one. The recovery test reads
 * the new password from the outbox.log file in the server's data directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

class AccountsTest : public ::testing::Test {
 protected:
  // The one-second takeover wait keeps the last test short: there a session that answers no ping
  // loses its login to a new connection.
  TestServer server{ServerConfig{.takeoverWait = std::chrono::seconds(1)}};
};

TEST_F(AccountsTest, RegistrationAnswersLikeALoginWithAShortReadableId) {
  ScriptedClient client(server.address());
  const Message ok = client.signUp("Anna", "пароль", "Анна", "anna@example.org");
  // The whole ID must be "u" followed by digits, such as "u12". A failing match prints the ID it
  // got.
  EXPECT_TRUE(std::regex_match(ok.ID, std::regex("u[0-9]+"))) << ok.ID;
  EXPECT_EQ(ok.Login, "Anna");
  EXPECT_EQ(ok.DisplayName, "Анна");
  EXPECT_EQ(ok.Email, "anna@example.org");

  ScriptedClient again(server.address());
  const Message login = again.logIn("anna", "пароль");  // logins ignore letter case
  EXPECT_EQ(login.Type, "login_ok");
  // The same account answers under the lower-case login, but Login keeps the case given at
  // registration, "Anna".
  EXPECT_EQ(login.ID, ok.ID);
  EXPECT_EQ(login.Login, "Anna");
}

TEST_F(AccountsTest, RegistrationRefusals) {
  ScriptedClient first(server.address());
  first.signUp("anna", "пароль", "", "anna@example.org");
  struct Case {
    std::string login, email, wanted;
  };
  // Each case passes when its wanted fragment appears anywhere in the refusal text. All three
  // logins with a slash, backslash or quote expect the text to contain "/", and a login of spaces
  // only expects "пуст".
  const Case cases[] = {
      {"ANNA", "other@example.org", "логин уже занят"},
      {"boris", "Anna@Example.org", "email уже привязан"},
      {"a/b", "", "/"},
      {"a\\b", "", "/"},
      {"a\"b", "", "/"},
      {"   ", "", "пуст"},
  };
  for (const Case& c : cases) {
    ScriptedClient client(server.address());
    client.send(Message{.Type = "auth", .Login = c.login, .Email = c.email, .Password = "x"});
    const Message answer = client.expect("register_fail");
    EXPECT_NE(answer.Text.find(c.wanted), std::string::npos) << c.login << ": " << answer.Text;
  }
}

TEST_F(AccountsTest, LoginRefusesAWrongPasswordEvenPastTheFirst72Bytes) {
  const std::string longPassword(128, 'x');  // as long in bytes as 64 Cyrillic letters
  ScriptedClient owner(server.address());
  owner.signUp("anna", longPassword);
  // The second wrong password shares its first 127 bytes with the real one and differs only in the
  // last byte. The check must therefore compare far past byte 72.
  for (const std::string& wrong :
       {std::string("nope"), std::string(127, 'x') + "y", std::string("unknown-user")}) {
    ScriptedClient client(server.address());
    // Only the "unknown-user" case also uses the string as the login, so it tests a login that has
    // no account, not a wrong password.
    const std::string login = wrong == "unknown-user" ? wrong : "anna";
    EXPECT_EQ(client.logIn(login, wrong).Type, "login_fail");
  }
}

TEST_F(AccountsTest, AFirstMessageThatOpensNoConversationEndsTheConnection) {
  ScriptedClient client(server.address());
  client.send(Message{.Type = "list_rooms"});
  EXPECT_EQ(client.expect("error").Code, "bad_first_message");
  // After the error the server closes the connection, and waitClosed must see that close.
  EXPECT_TRUE(client.waitClosed());
}

TEST_F(AccountsTest, DisplayNameAndPasswordChanges) {
  ScriptedClient client(server.address());
  client.signUp("anna", "old");
  // The name is sent with spaces around it. The login at the end of the test expects "Анна", so it
  // must be trimmed and stored.
  client.send(Message{.Type = "set_display", .DisplayName = "  Анна  "});
  EXPECT_EQ(client.expect("system").Text, "Отображаемое имя обновлено");
  client.send(Message{.Type = "change_password", .Password = "wrong", .NewPassword = "new"});
  const Message refused = client.expect("error");
  EXPECT_FALSE(refused.Text.empty());
  // This change succeeds with "old", which shows that the refused attempt before it left the
  // password as it was.
  client.send(Message{.Type = "change_password", .Password = "old", .NewPassword = "new"});
  EXPECT_NE(client.expect("system").Text.find("Пароль обновлён"), std::string::npos);
  // Logging out frees the login. Otherwise the next login would meet a live session and be
  // refused.
  client.send(Message{.Type = "logout"});
  EXPECT_TRUE(client.waitClosed());

  ScriptedClient withOld(server.address());
  EXPECT_EQ(withOld.logIn("anna", "old").Type, "login_fail");
  ScriptedClient withNew(server.address());
  const Message ok = withNew.logIn("anna", "new");
  EXPECT_EQ(ok.Type, "login_ok");
  EXPECT_EQ(ok.DisplayName, "Анна");
}

// Reads the whole outbox file and returns the first run of non-space characters after "Новый
// пароль: ". It returns an empty string when the file is missing or holds no such line.
std::string recoveredPassword(const std::filesystem::path& outbox) {
  std::ifstream file(outbox);
  std::stringstream text;
  text << file.rdbuf();
  std::smatch found;
  const std::string letter = text.str();
  if (!std::regex_search(letter, found, std::regex("Новый пароль: (\\S+)"))) return {};
  return found[1];
}

TEST_F(AccountsTest, ForgottenPasswordKeepsTheOldOneUntilTheNewOneIsUsed) {
  // The temporary client registers anna and is destroyed at the end of the statement.
  ScriptedClient(server.address()).signUp("anna", "old", "", "anna@example.org");
  ScriptedClient stranger(server.address());
  stranger.send(Message{.Type = "forgot_password", .Email = "nobody@example.org"});
  const std::string answerToStranger = stranger.expect("system").Text;

  ScriptedClient forgetful(server.address());
  forgetful.send(Message{.Type = "forgot_password", .Email = "ANNA@example.org"});
  // The known address, given in upper case, must get exactly the same answer as an unknown one.
  // The answer therefore tells nothing about whether an address has an account.
  EXPECT_EQ(forgetful.expect("system").Text, answerToStranger);
  // A request on the same connection is answered only once the letter is written; the old
  // password still works.
  EXPECT_EQ(forgetful.logIn("anna", "old").Type, "login_ok");
  forgetful.send(Message{.Type = "logout"});
  ASSERT_TRUE(forgetful.waitClosed());

  const std::string fresh = recoveredPassword(server.dataDir() / "outbox.log");
  // An empty result, meaning no letter was written, fails here before any login is tried.
  ASSERT_EQ(fresh.size(), 12u);
  ScriptedClient withNew(server.address());
  EXPECT_EQ(withNew.logIn("anna", fresh).Type, "login_ok");
  withNew.send(Message{.Type = "logout"});
  ASSERT_TRUE(withNew.waitClosed());
  ScriptedClient oldAgain(server.address());
  // Once the new password has been used, the old one no longer works.
  EXPECT_EQ(oldAgain.logIn("anna", "old").Type, "login_fail");
}

TEST_F(AccountsTest, ALiveSessionKeepsItsLoginAndASilentOneIsTakenOver) {
  ScriptedClient alive(server.address());
  alive.signUp("anna");
  ScriptedClient refused(server.address());
  refused.send(Message{.Type = "login", .Login = "anna", .Password = "пароль"});
  // The live session answers the ping that follows the second login, so it keeps the login and the
  // newcomer is refused.
  alive.answerPing();
  EXPECT_EQ(refused.expect("error").Code, "already_online");

  // This client never answers pings, so the next login for boris takes the login over and the
  // silent connection is closed.
  ScriptedClient silent(server.address(), /*answerPings=*/false);
  silent.signUp("boris");
  ScriptedClient comingBack(server.address());
  EXPECT_EQ(comingBack.logIn("boris").Type, "login_ok");
  EXPECT_TRUE(silent.waitClosed());
}

}  // namespace
}  // namespace plumo::server::testing
