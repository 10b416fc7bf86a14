#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

struct SizeCase {
  const char* name;
  bool loggedIn;
  std::size_t padding;  // bytes of text carried by a request
  bool accepted;
};

// Before login only a small message is taken; after it, anything a client sends fits.
TEST(AdmissionTest, MessageSizeLimitsBeforeAndAfterLogin) {
  const SizeCase cases[] = {
      {"a long login", false, 9 * 1024, false},
      {"an unfinished huge login", false, 4u << 20, false},
      {"a request after login", true, 9 * 1024, true},
      {"a huge request after login", true, 40 * 1024, false},
  };
  TestServer server;
  int account = 0;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawTlsClient client(portOf(server.address()));
    if (c.loggedIn) {
      const std::string login = "user" + std::to_string(++account);
      client.write(frame(Message{.Type = "auth", .Login = login, .Password = "x"}));
      client.write(frame(Message{.Type = "list_rooms", .Text = std::string(c.padding, 'a')}));
      client.write(frame(Message{.Type = "list_my_rooms"}));
    } else {
      const std::string login =
          frame(Message{.Type = "login", .Login = "anna", .Password = std::string(c.padding, 'a')});
      client.write(c.padding > (1u << 20) ? login.substr(0, login.size() - 4) : login);
    }
    // An accepted request is answered and the connection stays; a refused one is closed.
    const std::string received = c.accepted ? client.readUntil("\"rooms\"") : client.readToEnd();
    EXPECT_EQ(contains(received, "\"bad_message\""), !c.accepted) << received.substr(0, 300);
    EXPECT_EQ(contains(received, "\"rooms\""), c.accepted) << received.substr(0, 300);
  }
}

// Pongs do not keep a connection that never logs in; one that logs in stays.
TEST(AdmissionTest, AConnectionThatDoesNotLogInInTimeIsClosed) {
  TestServer server{ServerConfig{.session = {.loginDeadline = std::chrono::milliseconds(300)}}};
  RawTlsClient idle(portOf(server.address()));
  idle.write(frame(Message{.Type = "pong"}));
  ScriptedClient member(server.address());
  member.signUp("anna");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  idle.write(frame(Message{.Type = "pong"}));
  EXPECT_TRUE(contains(idle.readToEnd(), "\"login_timeout\""));
  member.send(Message{.Type = "list_rooms"});
  EXPECT_EQ(member.next().Type, "rooms");
}

// Beyond the caps a connection is told why and closed; another address is still served until
// the total is reached, and a slot given back is taken again.
TEST(AdmissionTest, ConnectionCapsInAllAndPerAddress) {
  TestServer server{ServerConfig{.maxConnections = 3, .maxConnectionsPerAddress = 2}};
  const auto port = portOf(server.address());
  auto idle1 = std::make_unique<RawTlsClient>(port);
  auto idle2 = std::make_unique<RawTlsClient>(port);
  RawTlsClient third(port);
  EXPECT_TRUE(contains(third.readToEnd(), "\"too_many_connections\""));

  RawTlsClient other(port, 0, "127.0.0.2");
  other.write(frame(Message{.Type = "auth", .Login = "anna", .Password = "x"}));
  EXPECT_TRUE(contains(other.readUntil("register_ok"), "register_ok"));
  RawTlsClient beyondTotal(port, 0, "127.0.0.3");
  EXPECT_TRUE(contains(beyondTotal.readToEnd(), "\"too_many_connections\""));

  idle1.reset();
  idle2.reset();
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    RawTlsClient again(port);
    again.write(frame(Message{.Type = "auth", .Login = "boris", .Password = "x"}));
    served = contains(again.readUntil("register_ok"), "register_ok");
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(served);
}

}  // namespace
}  // namespace plumo::server::testing
