// Two plumo-server instances on one PostgreSQL database with HAProxy in front of them, as the
// sample configuration deploy/haproxy.cfg sets it up, and real clients: connected through
// HAProxy, or to a chosen instance where the scenario needs to know which one serves whom.
// Needs the test run's PostgreSQL cluster (PLUMO_TEST_POSTGRES) and a session bus with a
// keyring (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "fault_client.hpp"
#include "haproxy_process.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"
#include "support/scratch_database.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

class LoadBalanced : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "needs a session bus with a keyring: run it through with_keyring.sh";
    const char* cluster = std::getenv("PLUMO_TEST_POSTGRES");
    ASSERT_NE(cluster, nullptr) << "needs the test run's PostgreSQL cluster in PLUMO_TEST_POSTGRES";
    ASSERT_FALSE(root_.path().empty());
    database_ = std::make_unique<test_support::ScratchDatabase>(cluster);
    std::array<std::string, 2> addresses;
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      const std::filesystem::path folder = root_.path() / ("instance" + std::to_string(i + 1));
      std::filesystem::create_directories(folder);
      // The burst below sends faster than one user may by default.
      instances_[i] = std::make_unique<ServerProcess>(
          folder, 0, std::vector<std::string>{"-db", database_->conninfo(), "-msg-rate", "100"});
      ASSERT_NE(instances_[i]->port(), 0) << instances_[i]->log();
      addresses[i] = instances_[i]->address();
    }
    balancer_ = std::make_unique<HaproxyProcess>(root_.path(), addresses);
    ASSERT_NE(balancer_->port(), 0) << balancer_->log();
  }

  // A client registered through `address` (HAProxy's or an instance's).
  std::unique_ptr<Session> registered(std::string_view address, std::string_view login,
                                      std::string_view display) {
    return registeredClient(root_.path() / std::string(login), address, login, display,
                            {.rows = 50, .cols = 100});
  }

  // Whether instance `i` has logged `event` ("auth" for a registration, "login") for `login`.
  bool logged(std::size_t i, std::string_view event, std::string_view login) const {
    const std::string line = "[" + std::string(event) + "] \"" + std::string(login) + "\" ";
    return instances_[i]->log().find(line) != std::string::npos;
  }

  test_support::TempDir root_{"plumo-balanced"};
  std::unique_ptr<test_support::ScratchDatabase> database_;
  std::array<std::unique_ptr<ServerProcess>, 2> instances_;
  std::unique_ptr<HaproxyProcess> balancer_;
};

std::string burstMessage(int n) {
  return "burst " + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

// The instance serving a client is killed while it sends: every message the server had
// acknowledged (echoed back to the sender) is in the room's history afterwards, and the client
// comes back through HAProxy to the other instance by itself and finds them there.
TEST_F(LoadBalanced, AClientWhoseInstanceDiesComesBackThroughHaproxyAndLosesNothing) {
  auto alice = registered(balancer_->address(), "alice", "Алиса");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(createRoom(*alice, "relay", ""));
  const std::size_t serving = logged(0, "auth", "alice") ? 0 : 1;
  ASSERT_TRUE(logged(serving, "auth", "alice")) << instances_[0]->log() << instances_[1]->log();
  const std::size_t survivor = 1 - serving;

  // The whole burst is typed at once; the instance dies once the server has answered part of
  // it, with the rest sent and unanswered or still waiting in the client.
  constexpr int kBurst = 16;
  for (int n = 1; n <= kBurst; ++n) sendLine(*alice, burstMessage(n));
  ASSERT_TRUE(alice->waitForText("вы: " + burstMessage(kBurst / 2), kServerTimeout))
      << alice->screenText();
  instances_[serving]->crash();
  ASSERT_TRUE(alice->waitForText(kLossLine, kServerTimeout)) << alice->screenText();
  std::set<std::string> acknowledged;
  for (int n = 1; n <= kBurst; ++n) {
    if (shownSince(*alice, 0, "вы: " + burstMessage(n))) acknowledged.insert(burstMessage(n));
  }

  // Back in the room through HAProxy: the history replaces the list, loss line and all.
  ASSERT_TRUE(alice->waitFor(
      [&] { return !alice->find(kLossLine) && alice->find("вы: " + burstMessage(1)); },
      kReconnectTimeout))
      << alice->screenText();
  EXPECT_TRUE(logged(survivor, "login", "alice")) << instances_[survivor]->log();
  for (const std::string& text : acknowledged) {
    EXPECT_TRUE(alice->find("вы: " + text)) << text << "\n" << alice->screenText();
  }
  const RoomMember observer = joinedMember(balancer_->address(), "observer", "relay");
  ASSERT_TRUE(observer.history);
  const std::vector<std::string> history = texts(*observer.history);
  for (const std::string& text : acknowledged) {
    EXPECT_NE(std::find(history.begin(), history.end(), text), history.end()) << text;
  }
  net::Close(observer.conn);

  // What the client could not send while the connection was down stays in its input.
  for (int i = 0; i < 10 * kBurst; ++i) alice->press("backspace");
  sendLine(*alice, "after the fall");
  EXPECT_TRUE(alice->waitForText("вы: after the fall", kServerTimeout)) << alice->screenText();
}

}  // namespace
}  // namespace plumo::e2e
