// A client ended by a signal from outside while it draws the chat screen: whatever the
// signal, the terminal is handed back on the normal screen, with the cursor shown and the
// line discipline echoing again.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "fault_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

class SignalOnChat : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir("plumo-signals");
    server_ = new ServerProcess(root_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }

  static TempDir* root_;
  static ServerProcess* server_;
};

TempDir* SignalOnChat::root_ = nullptr;
ServerProcess* SignalOnChat::server_ = nullptr;

TEST_P(SignalOnChat, LeavesTheTerminalAsItFoundIt) {
  ASSERT_NE(server_->port(), 0) << server_->log();
  const int sig = GetParam();
  const std::string login = "sig" + std::to_string(sig);
  auto s = registeredClient(root_->path() / login, server_->address(), login, "Сигнал");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("Войти в комнату")) << s->screenText();
  // The screen modes the signal must undo are in force.
  ASSERT_TRUE(s->altScreen());
  ASSERT_FALSE(s->cursorVisible());
  ASSERT_FALSE(echoAndCanonical(*s));

  ASSERT_EQ(::kill(s->pid(), sig), 0);
  const std::optional<int> status = s->waitForExit(10s);
  ASSERT_TRUE(status) << "still running after " << strsignal(sig);
  EXPECT_NE(*status, 0);
  EXPECT_FALSE(s->altScreen()) << s->screenText();
  EXPECT_TRUE(s->cursorVisible());
  EXPECT_TRUE(echoAndCanonical(*s));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnChat, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
}  // namespace plumo::e2e
