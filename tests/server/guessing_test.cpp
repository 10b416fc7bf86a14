#include <gtest/gtest.h>

#include <string>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

// After a few wrong passwords, the next guess at the account waits its turn while others are
// served at once; the right password still logs in once its turn comes.
TEST(GuessingTest, WrongPasswordsSlowFurtherGuessesAtTheAccount) {
  TestServer server;
  ScriptedClient(server.address()).signUp("anna", "верный");
  ScriptedClient boris(server.address());
  boris.signUp("boris");
  RawTlsClient guesser(portOf(server.address()), 0, "127.0.0.2");
  std::string guesses;
  for (int i = 0; i < 4; ++i) {
    guesses += frame(Message{.Type = "login", .Login = "anna", .Password = "неверный"});
  }
  guesser.write(guesses);
  std::string answers;
  for (int i = 0; i < 3; ++i) answers += guesser.readUntil("login_fail");

  // The fourth guess waits (a second) while another user is answered at once.
  boris.send(Message{.Type = "list_rooms"});
  EXPECT_EQ(boris.next().Type, "rooms");
  EXPECT_FALSE(guesser.hasInput());
  guesser.write(frame(Message{.Type = "login", .Login = "anna", .Password = "верный"}));
  const std::string rest = guesser.readUntil("login_ok");
  EXPECT_NE(rest.find("login_fail"), std::string::npos);
  EXPECT_LT(rest.find("login_fail"), rest.find("login_ok"));
}

}  // namespace
}  // namespace plumo::server::testing
