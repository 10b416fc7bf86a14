// Another member floods the room with thousands of messages as fast as its connection takes
// them: the client neither crashes nor stops taking keys meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "fault_client.hpp"
#include "net/conn.hpp"
#include "scripted_peer.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

constexpr int kFloodMessages = 2000;
constexpr std::string_view kRoom = "busy";

// The number of the newest flood message on the screen, -1 for none.
int newestShown(const Session& s) {
  static const std::regex flood("Гость flooder: flood (\\d+)");
  int newest = -1;
  for (const std::string& row : s.screenRows()) {
    std::smatch match;
    if (std::regex_search(row, match, flood)) newest = std::max(newest, std::stoi(match[1]));
  }
  return newest;
}

TEST(Flood, ThousandsOfRoomMessagesNeitherCrashNorFreezeTheInput) {
  TempDir root("plumo-flood");
  ServerProcess server(root.path());
  ASSERT_NE(server.port(), 0) << server.log();
  auto s = registeredClient(root.path() / "alice", server.address(), "alice", "Алиса");
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(createRoom(*s, kRoom, ""));

  RoomMember member = joinedMember(server.address(), "flooder", kRoom);
  ASSERT_TRUE(member.history);
  const std::shared_ptr<net::Conn> flooder = member.conn;

  // The flooder takes its own echoes as they come, so that the server keeps it connected; the
  // newest echo is the newest message the server has passed on to the room.
  std::atomic<int> echoed = -1;
  std::jthread drain([&] {
    while (std::optional<protocol::Message> msg = flooder->next()) {
      if (msg->Type == "room_msg" && msg->Text.starts_with("flood ")) {
        echoed = std::stoi(msg->Text.substr(6));
      }
    }
  });
  std::atomic<int> sent = 0;
  std::atomic<bool> typingDone = false;
  std::jthread flood([&] {
    for (int i = 0; i < kFloodMessages || !typingDone; ++i) {
      const protocol::Message msg{
          .Type = "room_msg", .Room = std::string(kRoom), .Text = "flood " + std::to_string(i)};
      if (net::Send(flooder, msg)) break;
      sent = i + 1;
    }
  });

  // Whatever fails below, the flood stops and the threads end (they are joined after this).
  struct Stop {
    std::atomic<bool>& typingDone;
    const std::shared_ptr<net::Conn>& conn;
    ~Stop() {
      typingDone = true;
      net::Close(conn);
    }
  } stop{typingDone, flooder};

  // Typed one key at a time while the flood runs (it goes on until the typing is done): each
  // key must reach the input.
  ASSERT_TRUE(s->waitForText("Гость flooder: flood", kServerTimeout)) << s->screenText();
  const std::string typed = "still-typing";
  for (std::size_t n = 1; n <= typed.size(); ++n) {
    s->type(typed.substr(n - 1, 1));
    EXPECT_TRUE(s->waitForText(typed.substr(0, n), kServerTimeout))
        << "after " << sent << " messages sent:\n"
        << s->screenText();
  }
  typingDone = true;
  flood.join();
  EXPECT_FALSE(s->waitForExit(0ms)) << "the client ended: " << s->screenText();
  // The server passes the flood on at its own pace; the client keeps up with what it got.
  const int passedOn = echoed;
  EXPECT_TRUE(s->waitFor([&] { return newestShown(*s) >= passedOn; }, kServerTimeout))
      << "sent " << sent << ", passed on " << passedOn << "\n"
      << s->screenText();
  EXPECT_FALSE(s->waitForExit(0ms)) << "the client ended: " << s->screenText();
}

}  // namespace
}  // namespace plumo::e2e
