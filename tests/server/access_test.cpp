#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

struct AccessCase {
  const char* name;
  // What the owner does once boris, a member, has left the room.
  std::function<void(ScriptedClient& owner)> change;
  bool readable;
};

void ownerSends(ScriptedClient& owner, Message msg, std::string_view answer) {
  owner.send(std::move(msg));
  owner.skipTo(answer);
}

// Reading a room's history from outside needs the right to walk in now: what changed after a
// member left (a password, a ban, closing) keeps the messages posted since from them.
TEST(AccessTest, HistoryFromOutsideNeedsTheRightToEnterNow) {
  const AccessCase cases[] = {
      {"nothing changed", [](ScriptedClient&) {}, true},
      {"a password was set",
       [](ScriptedClient& owner) {
         ownerSends(owner, Message{.Type = "edit_room", .Room = "Общая", .NewPassword = "тайна"},
                    "system");
       },
       false},
      {"boris was banned",
       [](ScriptedClient& owner) {
         ownerSends(owner, Message{.Type = "admin_ban", .To = "boris", .Room = "Общая"}, "system");
       },
       false},
  };
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    ScriptedClient anna(server.address());
    anna.signUp("anna");
    anna.send(Message{.Type = "create_room", .Room = "Общая"});
    anna.skipTo("members");
    ScriptedClient boris(server.address());
    boris.signUp("boris");
    boris.enter("Общая");
    boris.send(Message{.Type = "create_room", .Room = "Своя"});
    boris.skipTo("history");

    c.change(anna);
    anna.send(Message{.Type = "room_msg", .Room = "Общая", .Text = "после ухода"});
    anna.skipTo("room_msg");
    boris.send(Message{.Type = "history_request", .Room = "Общая", .Limit = 50});
    Message answer = boris.next();
    while (answer.Type == "system" || answer.Type == "members") answer = boris.next();
    if (c.readable) {
      ASSERT_EQ(answer.Type, "history_before");
      ASSERT_EQ(answer.Messages.size(), 1u);
      EXPECT_EQ(answer.Messages[0].Text, "после ухода");
    } else {
      EXPECT_EQ(answer.Type, "error");
      EXPECT_TRUE(answer.Messages.empty());
    }
  }
}

}  // namespace
}  // namespace plumo::server::testing
