#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

std::size_t occurrences(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// Skips member lists until one with `count` members arrives.
void awaitMembers(ScriptedClient& client, std::size_t count) {
  for (int seen = 0; seen < 10; ++seen) {
    const Message members = client.skipTo("members");
    if (members.MemberList.size() == count || members.Type != "members") return;
  }
  ADD_FAILURE() << "no member list of " << count;
}

// One member asks for the room's history over and over in one write and reads nothing: every
// answer is large, so the server stops taking its requests once a little output waits, and the
// rest (a message at the end included) are handled only as it reads.
TEST(FairnessTest, RequestsOfAClientThatDoesNotReadWaitUntilItReads) {
  TestServer server{ServerConfig{.session = {.outputPauseBytes = 64 * 1024}}};
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  // Escaped on the wire, each of these characters takes six bytes.
  const std::string bulky(500, '<');
  for (int i = 0; i < 60; ++i) {
    anna.send(Message{.Type = "room_msg", .Room = "Общая", .Text = bulky});
    anna.skipTo("room_msg");
  }
  ScriptedClient boris(server.address());
  boris.signUp("boris");
  boris.enter("Общая");

  constexpr int kRequests = 40;
  RawTlsClient vera(portOf(server.address()), /*receiveBuffer=*/16 * 1024);
  std::string attack = frame(Message{.Type = "auth", .Login = "vera", .Password = "x"}) +
                       frame(Message{.Type = "join_room", .Room = "Общая"});
  for (int i = 0; i < kRequests; ++i) {
    attack += frame(Message{.Type = "history_request", .Room = "Общая", .Limit = 50});
  }
  attack += frame(Message{.Type = "room_msg", .Room = "Общая", .Text = "метка"});
  vera.write(attack);
  awaitMembers(boris, 3);

  // The bystander is answered at once, and vera's last message has not been handled.
  for (int round = 0; round < 3; ++round) {
    boris.send(Message{.Type = "list_rooms"});
    Message answer = boris.next();
    while (answer.Type == "members" || answer.Type == "typing") answer = boris.next();
    ASSERT_EQ(answer.Type, "rooms") << "round " << round;
  }

  // Once vera reads, every answer comes, then her message, which reaches boris too.
  const std::string received = vera.readUntil("метка");
  EXPECT_EQ(occurrences(received, "\"history_before\""), std::size_t{kRequests});
  EXPECT_EQ(boris.skipTo("room_msg").Text, "метка");
}

// A burst of typing notices is passed on coalesced, and the members who receive them keep up.
TEST(FairnessTest, ATypingFloodReachesTheOthersCoalescedAndDropsNobody) {
  TestServer server;
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  anna.skipTo("members");
  std::vector<std::unique_ptr<ScriptedClient>> members;
  for (int i = 0; i < 4; ++i) {
    members.push_back(std::make_unique<ScriptedClient>(server.address()));
    members.back()->signUp("member" + std::to_string(i));
    members.back()->enter("Общая");
  }
  RawTlsClient vera(portOf(server.address()));
  std::string flood = frame(Message{.Type = "auth", .Login = "vera", .Password = "x"}) +
                      frame(Message{.Type = "join_room", .Room = "Общая"});
  for (int i = 0; i < 1100; ++i) flood += frame(Message{.Type = "typing", .Room = "Общая"});
  flood += frame(Message{.Type = "room_msg", .Room = "Общая", .Text = "конец"});
  const auto floodStart = std::chrono::steady_clock::now();
  vera.write(flood);

  for (auto& member : members) {
    int typing = 0;
    Message msg = member->next();
    for (; msg.Type != "room_msg" && msg.Type != ScriptedClient::kClosed &&
           msg.Type != ScriptedClient::kTimeout;
         msg = member->next()) {
      typing += msg.Type == "typing";
    }
    EXPECT_EQ(msg.Text, "конец");
    // One notice a second passes while the flood is read (a loaded machine reads it slower).
    const double seconds = secondsSince(floodStart);
    EXPECT_LE(typing, 1 + seconds) << "in " << seconds << " s";
  }
}

}  // namespace
}  // namespace plumo::server::testing
