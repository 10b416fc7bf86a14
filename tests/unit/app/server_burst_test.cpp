// Messages that queue up while the loop is busy reach it together and are handled back to
// back, with one wait armed after them.
#include "account_fixture.hpp"

namespace plumo::account_test {
namespace {

int runCommands(const Cmd& cmd) {
  if (cmd.as<Cmd::Run>()) return 1;
  int count = 0;
  if (const auto* batch = cmd.as<Cmd::Batch>()) {
    for (const Cmd& each : batch->cmds) count += runCommands(each);
  }
  return count;
}

protocol::Message serverError(std::string text, std::string code = "") {
  protocol::Message m = message("error");
  m.Text = std::move(text);
  m.Code = std::move(code);
  return m;
}

class ServerBurstTest : public AccountTest {
 protected:
  // Logged in on the chat screen; what the scripted server queues next is up to the test.
  std::shared_ptr<ScriptedConnection> loggedIn() {
    start();
    model->doLogin("bob", "pw1234", "h:1");
    fromServer(loginOk("bob", "Боб"));
    return lastConn();
  }

  // Runs the wait the way a worker would and hands its event to Update.
  Cmd deliverNextWait(const std::shared_ptr<ScriptedConnection>& c, std::size_t* batched) {
    Event event = model->waitForServer(c).as<Cmd::Run>()->task();
    *batched = 1 + std::get<serverMsg>(event).more.size();
    return model->Update(std::move(event));
  }

  bool shown(const std::string& line) const {
    for (const std::string& m : plainMessages()) {
      if (m == line) return true;
    }
    return false;
  }
};

TEST_F(ServerBurstTest, QueuedMessagesComeTogetherInOrderWithOneWaitAfterThem) {
  auto c = loggedIn();
  const std::size_t linesBefore = model->messages.size();
  for (int i = 1; i <= 70; ++i) c->push(serverError("m" + std::to_string(i)));

  std::size_t batched = 0;
  Cmd next = deliverNextWait(c, &batched);
  EXPECT_EQ(batched, 65u);  // one taken waiting, at most a full queue's worth behind it
  EXPECT_EQ(runCommands(next), 1);
  next = deliverNextWait(c, &batched);
  EXPECT_EQ(batched, 5u);
  EXPECT_EQ(runCommands(next), 1);

  std::vector<std::string> lines = plainMessages();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(linesBefore));
  ASSERT_EQ(lines.size(), 70u);
  for (int i = 1; i <= 70; ++i) EXPECT_EQ(lines[i - 1], "[!] m" + std::to_string(i));
}

TEST_F(ServerBurstTest, MessagesBehindOneThatEndsTheConnectionAreNotHandled) {
  auto c = loggedIn();
  c->push(serverError("before"));
  c->push(serverError("already here", "already_online"));
  c->push(serverError("after"));

  std::size_t batched = 0;
  Cmd next = deliverNextWait(c, &batched);
  EXPECT_EQ(batched, 3u);
  EXPECT_TRUE(shown("[!] before"));
  EXPECT_TRUE(shown("[!] already here"));
  EXPECT_FALSE(shown("[!] after"));
  EXPECT_EQ(model->conn, nullptr);
  EXPECT_EQ(runCommands(next), 0);
}

}  // namespace
}  // namespace plumo::account_test
