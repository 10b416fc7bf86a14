#pragma once

// The real client as the scenarios against plumo-server drive it: started with a profile
// folder of its own and the test's keyring, registered through the settings form, and left
// on the chat screen. Needs a session bus with a keyring (with_keyring.sh).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plumo_session.hpp"
#include "server_process.hpp"

namespace plumo::e2e {

using namespace std::chrono_literals;

inline constexpr auto kStartTimeout = 20s;
// Dialling, bcrypt on both sides and the keyring under the sanitizers take their time.
inline constexpr auto kServerTimeout = 20s;

inline constexpr std::string_view kPassword = "secret1";

struct TerminalSize {
  int rows = 40;
  int cols = 100;
};

inline std::unique_ptr<Session> startClient(const std::filesystem::path& profileDir,
                                            std::string_view address, TerminalSize size = {}) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_NE(bus, nullptr) << "needs a session bus with a keyring: run it through with_keyring.sh";
  std::string error;
  auto s =
      Session::start({.program = PLUMO_BINARY,
                      .args = {"-profile-dir", profileDir.string(), "-addr", std::string(address)},
                      .rows = size.rows,
                      .cols = size.cols,
                      .env = {{"DBUS_SESSION_BUS_ADDRESS", bus ? bus : ""}}},
                     &error);
  EXPECT_TRUE(s) << error;
  return s;
}

// From the first start's menu: the registration form filled in and sent. The answer is the
// caller's to wait for.
inline void submitRegistration(Session& s, std::string_view login, std::string_view display,
                               std::string_view address) {
  ASSERT_TRUE(s.waitForText("Регистрация", kStartTimeout)) << s.screenText();
  s.press("enter");
  ASSERT_TRUE(s.waitForText("Сервер:")) << s.screenText();
  s.type(login);
  s.press("down");
  s.type(display);
  s.press("down");
  s.type(std::string(login) + "@example.com");
  s.press("down");
  for (int i = 0; i < 64; ++i) s.press("backspace");
  s.type(address);
  s.press("down");
  s.type(kPassword);
  s.press("enter");
}

inline std::string greeting(std::string_view display) {
  return "Привет, " + std::string(display) + "!";
}

// A client registered as `login` and left on the chat screen with the footer focused.
inline std::unique_ptr<Session> registeredClient(const std::filesystem::path& profileDir,
                                                 std::string_view address, std::string_view login,
                                                 std::string_view display, TerminalSize size = {}) {
  auto s = startClient(profileDir, address, size);
  if (!s) return s;
  submitRegistration(*s, login, display, address);
  EXPECT_TRUE(s->waitForText(greeting(display), kServerTimeout)) << s->screenText();
  return s;
}

// One plumo-server for the test, with the clients' profile folders beside its data.
class ServerScenario : public ::testing::Test {
 protected:
  // `serverFlags` go to plumo-server after its address, folder and certificate.
  explicit ServerScenario(std::string_view prefix, std::vector<std::string> serverFlags = {})
      : root_(prefix), serverFlags_(std::move(serverFlags)) {}

  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "needs a session bus with a keyring: run it through with_keyring.sh";
    ASSERT_FALSE(root_.path().empty());
    server_ = std::make_unique<ServerProcess>(root_.path(), 0, serverFlags_);
    ASSERT_NE(server_->port(), 0) << server_->log();
  }

  std::unique_ptr<Session> registered(std::string_view login, std::string_view display,
                                      TerminalSize size = {}) {
    return registeredClient(root_.path() / std::string(login), server_->address(), login, display,
                            size);
  }

  // Types `text` into the focused input and sends it.
  static void send(Session& s, std::string_view text) {
    s.type(text);
    s.press("enter");
  }

  // Creates `room` without a password from the footer, focused on its first button, and
  // enters it.
  static void createRoomFromFooter(Session& s, std::string_view room) {
    s.press("right");
    s.press("right");  // "Добавить комнату"
    s.press("enter");
    ASSERT_TRUE(s.waitForText("Создать комнату")) << s.screenText();
    s.type(room);
    s.press("enter");
    ASSERT_TRUE(s.waitForText("вы вошли в комнату \"" + std::string(room) + "\"", kServerTimeout))
        << s.screenText();
  }

  TempDir root_;
  std::vector<std::string> serverFlags_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace plumo::e2e
