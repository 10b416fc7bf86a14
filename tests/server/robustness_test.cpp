#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

// Skips member lists until one with `count` members arrives.
void awaitMembers(ScriptedClient& client, std::size_t count) {
  for (int seen = 0; seen < 10; ++seen) {
    const Message members = client.skipTo("members");
    if (members.MemberList.size() == count || members.Type != "members") return;
  }
  ADD_FAILURE() << "no member list of " << count;
}

TEST(RobustnessTest, ASessionThatStopsAnsweringPingsIsClosed) {
  TestServer server{ServerConfig{.pingInterval = std::chrono::milliseconds(500)}};
  ScriptedClient silent(server.address(), /*answerPings=*/false);
  ScriptedClient answering(server.address());
  answering.signUp("anna");
  std::atomic<bool> silentClosed = false;
  std::thread watcher([&] { silentClosed = silent.waitClosed(); });
  // The answering client answers pings whenever it reads; it keeps reading until the silent
  // one has been closed (or its own wait gives up).
  for (int round = 0; round < 500 && !silentClosed; ++round) {
    answering.send(Message{.Type = "list_rooms"});
    ASSERT_EQ(answering.next().Type, "rooms");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  watcher.join();
  EXPECT_TRUE(silentClosed);
  answering.send(Message{.Type = "list_rooms"});
  EXPECT_EQ(answering.next().Type, "rooms");
}

TEST(RobustnessTest, AClientThatDoesNotReadIsDroppedWithoutHoldingUpTheOthers) {
  TestServer server{
      ServerConfig{.session = {.outputPauseBytes = 16 * 1024, .outputDropBytes = 256 * 1024}}};
  ScriptedClient writer(server.address());
  ScriptedClient reader(server.address());
  writer.signUp("anna");
  writer.send(Message{.Type = "create_room", .Room = "Общая"});
  reader.signUp("boris");
  reader.enter("Общая");
  RawTlsClient stalled(portOf(server.address()), /*receiveBuffer=*/16 * 1024);
  stalled.write(
      "{\"type\":\"auth\",\"login\":\"vera\",\"password\":\"x\"}\n"
      "{\"type\":\"join_room\",\"room\":\"Общая\"}\n");
  awaitMembers(reader, 3);

  // vera reads nothing: once the socket buffers are full, her queue on the server fills up
  // and she is dropped, while boris goes on receiving every message.
  // Each of these characters is escaped into six bytes on the wire.
  const std::string bulk(500, '<');
  int sent = 0;
  bool veraGone = false;
  while (!veraGone && sent < 4000) {
    writer.send(Message{.Type = "room_msg", .Room = "Общая", .Text = bulk});
    ++sent;
    writer.skipTo("room_msg");
    // What reaches boris for this message: perhaps a member list, then the message itself.
    Message msg = reader.next();
    for (; msg.Type == "members"; msg = reader.next()) veraGone |= msg.MemberList.size() == 2;
    ASSERT_EQ(msg.Type, "room_msg") << "message " << sent;
    ASSERT_EQ(msg.Text.size(), bulk.size());
  }
  EXPECT_TRUE(veraGone);
}

}  // namespace
}  // namespace plumo::server::testing
