// The client killed with SIGKILL at random moments while it saves its profile and its room
// history (the login answer saves both; every room list from the server saves the history):
// each file left behind is always complete and valid, and the next start uses it.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <random>

#include "fault_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

constexpr int kKills = 15;
// Long enough to cover the login and a run of room-list requests after it.
constexpr int kLongestRunMs = 2500;

constexpr std::string_view kLogin = "saver";

class KillDuringSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    server_ = std::make_unique<ServerProcess>(root_.path());
    ASSERT_NE(server_->port(), 0) << server_->log();
  }

  std::filesystem::path profileDir() const { return root_.path() / "profiles"; }

  // Both files parse as JSON objects and still hold what the first run put there.
  void expectFilesValid() const {
    using nlohmann::json;
    const json profile = json::parse(readFile(profileDir() / "profile_saver.json"), nullptr, false);
    ASSERT_TRUE(profile.is_object()) << readFile(profileDir() / "profile_saver.json");
    EXPECT_EQ(profile.value("login", ""), kLogin);
    EXPECT_EQ(profile.value("server", ""), server_->address());

    const json history = json::parse(readFile(profileDir() / "history_saver.json"), nullptr, false);
    ASSERT_TRUE(history.is_object()) << readFile(profileDir() / "history_saver.json");
    ASSERT_TRUE(history.contains("myRooms") && history["myRooms"].is_object()) << history;
    for (const char* room : {"vault", "plain"}) {
      ASSERT_TRUE(history["myRooms"].contains(room)) << history;
      EXPECT_EQ(history["myRooms"][room].value("name", ""), room);
    }
  }

  TempDir root_{"plumo-saves"};
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(KillDuringSaves, FilesStayCompleteAndValid) {
  {
    auto s = registeredClient(profileDir(), server_->address(), kLogin, "Сейвер");
    ASSERT_TRUE(s);
    ASSERT_NO_FATAL_FAILURE(createRoom(*s, "vault", "pw1234"));
    s->press("shift+tab");  // input -> footer, still on "Добавить комнату"
    ASSERT_NO_FATAL_FAILURE(createRoom(*s, "plain", "", 0));
  }
  ASSERT_NO_FATAL_FAILURE(expectFilesValid());

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfterMs(0, kLongestRunMs);
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto s = startClient(profileDir(), server_->address());
    ASSERT_TRUE(s);
    // A damaged profile would send the menu back to the registration form.
    ASSERT_TRUE(s->waitForText("Настройки", kStartTimeout)) << s->screenText();
    ASSERT_FALSE(s->find("Регистрация")) << s->screenText();

    s->press("enter");  // "Войти" with the saved password
    const auto killAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs(random));
    // Until then the room browser opens and closes again and again; each opening asks for the
    // room list, whose answer saves the history.
    for (bool open = false; std::chrono::steady_clock::now() < killAt; open = !open) {
      s->press(open ? "esc" : "enter");
      s->idle(50ms);
    }
    ASSERT_EQ(::kill(s->pid(), SIGKILL), 0);
    ASSERT_TRUE(s->waitForExit(10s));
    ASSERT_NO_FATAL_FAILURE(expectFilesValid());
  }
}

}  // namespace
}  // namespace plumo::e2e
