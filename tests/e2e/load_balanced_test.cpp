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
#include <regex>
#include <set>
#include <string>

#include "fault_client.hpp"
#include "haproxy_process.hpp"
#include "registered_client.hpp"
#include "screen_controls.hpp"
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
          folder, 0,
          std::vector<std::string>{"-db", database_->conninfo(), "-msg-rate", "100", "-proxy-from",
                                   "127.0.0.1"});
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
// acknowledged (echoed back to the sender, or passed on to a member on the other instance)
// reaches that member and is in the room's history afterwards, and the client comes back
// through HAProxy to the other instance by itself and finds them there.
TEST_F(LoadBalanced, AClientWhoseInstanceDiesComesBackThroughHaproxyAndLosesNothing) {
  auto alice = registered(balancer_->address(), "alice", "Алиса");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(createRoom(*alice, "relay", ""));
  const std::size_t serving = logged(0, "auth", "alice") ? 0 : 1;
  ASSERT_TRUE(logged(serving, "auth", "alice")) << instances_[0]->log() << instances_[1]->log();
  const std::size_t survivor = 1 - serving;
  auto bob = registered(instances_[survivor]->address(), "bob", "Боб");
  ASSERT_TRUE(bob);
  ASSERT_NO_FATAL_FAILURE(joinRoom(*bob, "relay"));
  ASSERT_TRUE(bob->waitForText("вы вошли в комнату \"relay\"", kServerTimeout))
      << bob->screenText();

  // The whole burst is typed at once; the instance dies once the server has answered part of
  // it, with the rest sent and unanswered or still waiting in the client.
  constexpr int kBurst = 16;
  for (int n = 1; n <= kBurst; ++n) sendLine(*alice, burstMessage(n));
  ASSERT_TRUE(alice->waitForText("вы: " + burstMessage(kBurst / 2), kServerTimeout))
      << alice->screenText();
  instances_[serving]->crash();
  ASSERT_TRUE(alice->waitForText(kLossLine, kServerTimeout)) << alice->screenText();
  bob->idle(500ms);
  std::set<std::string> acknowledged;
  for (int n = 1; n <= kBurst; ++n) {
    const std::string text = burstMessage(n);
    if (shownSince(*alice, 0, "вы: " + text) || shownSince(*bob, 0, "Алиса: " + text))
      acknowledged.insert(text);
  }
  EXPECT_TRUE(bob->waitFor(
      [&] {
        return std::all_of(acknowledged.begin(), acknowledged.end(), [&](const std::string& text) {
          return shownSince(*bob, 0, "Алиса: " + text);
        });
      },
      kServerTimeout))
      << bob->screenText();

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
  EXPECT_TRUE(bob->waitForText("Алиса: after the fall", kServerTimeout)) << bob->screenText();
}

// Whether the member panel (the box right of the message list) lists `name`.
bool memberListed(const Session& s, std::string_view name) {
  for (const std::string& row : s.screenRows()) {
    const std::size_t panel = row.find("││");
    if (panel != std::string::npos && row.find(name, panel) != std::string::npos) return true;
  }
  return false;
}

// The typing mark: a spinner beside the typer's name in the member panel.
bool typingShown(const Session& s, std::string_view name) {
  static const std::regex spinner(" +\\.");
  for (const std::string& row : s.screenRows()) {
    const std::size_t panel = row.find("││");
    if (panel == std::string::npos) continue;
    const std::size_t at = row.find(name, panel);
    if (at != std::string::npos && std::regex_search(row.substr(at + name.size()), spinner))
      return true;
  }
  return false;
}

// Members of one room on different instances: messages both ways, direct messages, the
// typing mark, each in the other's member list; the owner's rename and kick on one instance
// reach the member on the other.
TEST_F(LoadBalanced, MembersOnDifferentInstancesChatAndHearTheOwner) {
  auto alice = registered(instances_[0]->address(), "alice", "Алиса");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(createRoom(*alice, "club", ""));
  auto bob = registered(instances_[1]->address(), "bob", "Боб");
  ASSERT_TRUE(bob);
  ASSERT_NO_FATAL_FAILURE(joinRoom(*bob, "club"));
  ASSERT_TRUE(bob->waitForText("вы вошли в комнату \"club\"", kServerTimeout)) << bob->screenText();
  bob->press("tab");  // footer -> input

  EXPECT_TRUE(alice->waitFor([&] { return memberListed(*alice, "Боб"); }, kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(bob->waitFor([&] { return memberListed(*bob, "Алиса"); }, kServerTimeout))
      << bob->screenText();

  sendLine(*alice, "hello from one");
  EXPECT_TRUE(bob->waitForText("Алиса: hello from one", kServerTimeout)) << bob->screenText();
  sendLine(*bob, "hello from two");
  EXPECT_TRUE(alice->waitForText("Боб: hello from two", kServerTimeout)) << alice->screenText();
  sendLine(*bob, "/msg @alice only for you");
  EXPECT_TRUE(alice->waitForText("Боб (личное): only for you", kServerTimeout))
      << alice->screenText();
  bob->type("x");
  EXPECT_TRUE(alice->waitFor([&] { return typingShown(*alice, "Боб"); }, kServerTimeout))
      << alice->screenText();
  bob->press("backspace");

  // The owner renames the room through "Мои комнаты".
  alice->press("shift+tab");  // input -> footer
  ASSERT_TRUE(pressButton(*alice, "Мои комнаты"));
  ASSERT_TRUE(alice->waitForText("— переименовать", kServerTimeout)) << alice->screenText();
  alice->press("e");
  ASSERT_TRUE(alice->waitForText("Переименовать комнату")) << alice->screenText();
  for (int i = 0; i < 4; ++i) alice->press("backspace");
  alice->type("den");
  alice->press("enter");
  const std::string renamed = "Комната \"club\" переименована в \"den\"";
  EXPECT_TRUE(alice->waitForText(renamed, kServerTimeout)) << alice->screenText();
  EXPECT_TRUE(bob->waitForText(renamed, kServerTimeout)) << bob->screenText();

  // And kicks the member from the room's administration.
  alice->press("ctrl+a");
  ASSERT_TRUE(alice->waitForText("Админка комнаты den", kServerTimeout)) << alice->screenText();
  ASSERT_TRUE(alice->waitForText("Боб", kServerTimeout)) << alice->screenText();
  ASSERT_TRUE(selectRow(*alice, "Боб"));
  alice->press("k");
  EXPECT_TRUE(bob->waitForText("[X] Вас кикнули из комнаты: den", kServerTimeout))
      << bob->screenText();
}

// A user connected to one instance cannot log in at the other: the second client is told
// the user is online elsewhere, and the first stays connected.
TEST_F(LoadBalanced, ASecondLoginAtTheOtherInstanceIsRefused) {
  auto first = registered(instances_[0]->address(), "alice", "Алиса");
  ASSERT_TRUE(first);
  ASSERT_NO_FATAL_FAILURE(createRoom(*first, "club", ""));

  // A second profile registering the taken login logs in with its password instead.
  auto second = startClient(root_.path() / "alice-again", instances_[1]->address(),
                            {.rows = 50, .cols = 100});
  ASSERT_TRUE(second);
  ASSERT_NO_FATAL_FAILURE(submitRegistration(*second, "alice", "Алиса", instances_[1]->address()));
  EXPECT_TRUE(second->waitForText("Ошибка: Этот пользователь уже в сети с другого устройства",
                                  kServerTimeout))
      << second->screenText();
  EXPECT_FALSE(second->find(greeting("Алиса"))) << second->screenText();

  sendLine(*first, "still here");
  EXPECT_TRUE(first->waitForText("вы: still here", kServerTimeout)) << first->screenText();
}

}  // namespace
}  // namespace plumo::e2e
