// The server dies under a client that sits in a room: the client says so, counts down on one
// line, dials again every ten seconds for as long as it takes, logs in again and goes back
// into the room, and the keyboard keeps working all the while.
#include <gtest/gtest.h>

#include <regex>

#include "fault_client.hpp"

namespace plumo::e2e {
namespace {

class ServerCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    server_ = std::make_unique<ServerProcess>(root_.path());
    ASSERT_NE(server_->port(), 0) << server_->log();
  }

  // The client registered as alice, in `room` with one message of hers, typing in the input.
  std::unique_ptr<Session> aliceInRoom(std::string_view room, std::string_view password) {
    auto s = registeredClient(root_.path() / "alice", server_->address(), "alice", "Алиса");
    if (!s) return s;
    createRoom(*s, room, password);
    sendLine(*s, "before the crash");
    EXPECT_TRUE(s->waitForText("вы: before the crash", kServerTimeout)) << s->screenText();
    return s;
  }

  void crashAndRestart() {
    const int port = server_->port();
    server_->crash();
    server_ = restartServer(root_.path(), port);
    ASSERT_NE(server_->port(), 0) << server_->log();
  }

  // Back in the room after the login again: the room's history replaced the list, so the
  // loss line is gone and the old message is there again, with the greeting after it.
  static bool backInRoom(const Session& s) {
    return !s.find(kLossLine) && s.find("вы: before the crash") && s.find(greeting("Алиса")) &&
           s.find("Участники");
  }

  TempDir root_{"plumo-crash"};
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ServerCrash, ClientReturnsToTheProtectedRoomAndSendsWhatWasTypedMeanwhile) {
  auto s = aliceInRoom("vault", "pw1234");
  ASSERT_TRUE(s);
  const std::size_t mark = s->bytesWritten();
  server_->crash();
  ASSERT_TRUE(s->waitFor([&] { return s->find(kLossLine) && s->find(kCountdown); }, kServerTimeout))
      << s->screenText();
  s->type("typed while down");
  ASSERT_TRUE(s->waitForText("typed while down")) << s->screenText();

  server_ = restartServer(root_.path(), server_->port());
  ASSERT_NE(server_->port(), 0) << server_->log();
  int mostCountdownRows = 0;
  EXPECT_TRUE(s->waitFor(
      [&] {
        mostCountdownRows = std::max(mostCountdownRows, rowsWith(*s, kCountdown));
        return shownSince(*s, mark, kRestored);
      },
      kReconnectTimeout))
      << s->screenText();
  EXPECT_EQ(mostCountdownRows, 1);
  ASSERT_TRUE(s->waitFor([&] { return backInRoom(*s); }, kServerTimeout)) << s->screenText();
  EXPECT_TRUE(s->find("typed while down")) << "the input kept its text\n" << s->screenText();

  // The focus stayed in the input: what is typed now joins the text, and Enter sends it.
  s->type(" and after");
  ASSERT_TRUE(s->waitForText("typed while down and after")) << s->screenText();
  s->press("enter");
  ASSERT_TRUE(s->waitForText("вы: typed while down and after", kServerTimeout)) << s->screenText();
  EXPECT_FALSE(s->find("Поиск комнаты")) << "Enter opened the room browser\n" << s->screenText();
  // The server has it in the room's history, as another member entering the room sees.
  RoomMember bob = joinedMember(server_->address(), "bob", "vault", "pw1234");
  ASSERT_TRUE(bob.history);
  EXPECT_EQ(texts(*bob.history),
            (std::vector<std::string>{"before the crash", "typed while down and after"}));
  net::Close(bob.conn);
}

// The seconds the countdown line shows, or nothing without one.
std::optional<int> countdownShown(const Session& s) {
  static const std::regex seconds("Попытка соединения через (\\d+) сек");
  for (const std::string& row : s.screenRows()) {
    std::smatch match;
    if (std::regex_search(row, match, seconds)) return std::stoi(match[1]);
  }
  return std::nullopt;
}

TEST_F(ServerCrash, ServerDownForSeveralAttemptsKeepsOneCountdownLineAndTheKeyboardAlive) {
  auto s = aliceInRoom("den", "");
  ASSERT_TRUE(s);
  const int port = server_->port();
  server_->crash();
  ASSERT_TRUE(s->waitFor([&] { return countdownShown(*s).has_value(); }, kServerTimeout))
      << s->screenText();

  // An attempt shows 10 again; two of them fail while keys are typed one after another.
  int attempts = 0;
  int mostCountdownRows = 0;
  std::optional<int> shownBefore;
  auto watch = [&] {
    mostCountdownRows = std::max(mostCountdownRows, rowsWith(*s, kCountdown));
    const std::optional<int> shown = countdownShown(*s);
    if (shown == 10 && shownBefore && *shownBefore != 10) ++attempts;
    if (shown) shownBefore = shown;
  };
  std::string typed;
  while (attempts < 2 && typed.size() < 40) {
    typed += static_cast<char>('a' + typed.size() % 26);
    s->type(typed.substr(typed.size() - 1));
    ASSERT_TRUE(s->waitFor(
        [&] {
          watch();
          return s->find(typed).has_value();
        },
        5s))
        << "key " << typed.size() << " did not reach the input\n"
        << s->screenText();
    s->waitFor([&] { return watch(), false; }, 800ms);  // the next key a little later
  }
  EXPECT_EQ(attempts, 2) << s->screenText();
  EXPECT_EQ(mostCountdownRows, 1);
  EXPECT_EQ(rowsWith(*s, kLossLine), 1);

  server_ = restartServer(root_.path(), port);
  ASSERT_NE(server_->port(), 0) << server_->log();
  ASSERT_TRUE(s->waitFor([&] { return backInRoom(*s); }, kReconnectTimeout)) << s->screenText();
  s->press("enter");
  EXPECT_TRUE(s->waitForText("вы: " + typed, kServerTimeout)) << s->screenText();
}

}  // namespace
}  // namespace plumo::e2e
