/*
 * Checks length limits against a test server, counted in characters. Registration refuses an
 * overlong login, display name or e-mail with a "не длиннее" text. Requests over the text,
 * display-name and room-name limits get an error, while those at the limit pass. Data stored past
 * the limits, written straight into the store, still reaches a client in answers cut to fit what
 * it accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/chat_store.hpp"
#include "protocol/encoder.hpp"
#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

// `count` characters of two bytes each: limits count characters, not bytes.
std::string chars(std::size_t count) {
  std::string s;
  // Each "ж" is two bytes in UTF-8, so chars(32) is 64 bytes; a byte-counted limit would refuse
  // cases these tests expect to pass.
  for (std::size_t i = 0; i < count; ++i) s += "ж";
  return s;
}

struct RegistrationCase {
  const char* name;
  Message request;
  bool accepted;
};

TEST(LimitsTest, RegistrationHoldsNamesAndAddressesToTheClientsLengths) {
  // The edges: a login of 32 characters passes and 33 fails, and 251 characters plus "@x.org" make
  // a 257-character address.
  const RegistrationCase cases[] = {
      {"login of 32", Message{.Login = chars(32)}, true},
      {"login of 33", Message{.Login = chars(33)}, false},
      {"display name of 33", Message{.Login = "anna", .DisplayName = chars(33)}, false},
      {"e-mail of 257", Message{.Login = "boris", .Email = chars(251) + "@x.org"}, false},
  };
  TestServer server;
  // Each case is taken by value so the copy can be given its type and password, and each case uses
  // a fresh connection.
  for (RegistrationCase c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClient client(server.address());
    c.request.Type = "auth";
    c.request.Password = "x";
    client.send(c.request);
    const Message answer = client.next();
    EXPECT_EQ(answer.Type, c.accepted ? "register_ok" : "register_fail");
    EXPECT_EQ(answer.Text.find("не длиннее") != std::string::npos, !c.accepted) << answer.Text;
  }
}

struct RequestCase {
  const char* name;
  Message request;
  std::string answer;  // the type of the first answer
};

TEST(LimitsTest, RequestsBeyondTheClientsLengthsAreRefused) {
  TestServer server;
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  ScriptedClient(server.address()).signUp("boris");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  anna.skipTo("members");
  // Text up to 500, display names up to 32 and room names up to 50 characters pass. An accepted
  // set_display or create_room answers "system" first.
  const RequestCase cases[] = {
      {"text of 500", Message{.Type = "room_msg", .Room = "Общая", .Text = chars(500)}, "room_msg"},
      {"text of 501", Message{.Type = "room_msg", .Room = "Общая", .Text = chars(501)}, "error"},
      {"direct text of 501", Message{.Type = "direct_msg", .To = "boris", .Text = chars(501)},
       "error"},
      {"display name of 33", Message{.Type = "set_display", .DisplayName = chars(33)}, "error"},
      {"display name of 32", Message{.Type = "set_display", .DisplayName = chars(32)}, "system"},
      {"new room name of 51", Message{.Type = "edit_room", .Room = "Общая", .NewName = chars(51)},
       "error"},
      {"room name of 51", Message{.Type = "create_room", .Room = chars(51)}, "error"},
      {"room name of 50", Message{.Type = "create_room", .Room = chars(50)}, "system"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    anna.send(c.request);
    Message answer = anna.next();
    while (answer.Type == "members") answer = anna.next();
    EXPECT_EQ(answer.Type, c.answer) << answer.Text;
  }
}

// What was stored before the limits, or a list of very many rooms, still reaches the client
// in messages it accepts.
TEST(LimitsTest, AnswersStayWithinWhatTheClientAccepts) {
  TestServer server;
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  anna.skipTo("members");
  {
    // The store is opened directly inside a block, so the handle goes out of scope before clients
    // connect, to write data the protocol would refuse.
    const auto store = server.openStore();
    ASSERT_TRUE(store);
    const auto owner = store->userByLogin("anna");
    const auto room = store->roomByName("Общая");
    ASSERT_TRUE(owner && room);
    // Six bytes each on the wire: the message alone would be beyond what a client takes.
    ASSERT_TRUE(
        store->addRoomMessage(room->id, *owner, std::string(3 << 20, '<'), "2026-01-01T00:00:00Z"));
    // Long names as well, beyond today's limit: a thousand of them are more than a list holds.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_TRUE(store->addRoom(std::string(200, '<') + std::to_string(i), owner->id, ""));
    }
  }
  ScriptedClient boris(server.address());
  boris.signUp("boris");
  boris.send(Message{.Type = "join_room", .Room = "Общая"});
  const Message history = boris.skipTo("history");
  ASSERT_EQ(history.Messages.size(), 1u);
  // The history carries the stored message cut to its first 500 characters.
  EXPECT_EQ(history.Messages[0].Text, std::string(500, '<'));

  boris.send(Message{.Type = "list_rooms"});
  const Message rooms = boris.skipTo("rooms");
  // More than 100 rooms but not all 1001 (the 1000 added plus the first room) fit, and the encoded
  // list stays within 1 << 20 bytes.
  EXPECT_GT(rooms.RoomsInfo.size(), 100u);
  EXPECT_LT(rooms.RoomsInfo.size(), 1001u);
  EXPECT_LE(protocol::encode(rooms).size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace plumo::server::testing
