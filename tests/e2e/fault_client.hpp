#pragma once

// The client as the fault scenarios drive it: started on a 100x40 terminal with a profile
// folder of its own and the test's keyring, registered through the settings form, and put
// into a room it creates. Needs a session bus with a keyring (with_keyring.sh).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "net/conn.hpp"
#include "plumo_session.hpp"
#include "scripted_peer.hpp"
#include "server_process.hpp"

namespace plumo::e2e {

using namespace std::chrono_literals;

inline constexpr auto kStartTimeout = 20s;
// Dialling, bcrypt on both sides and the keyring under the sanitizers take their time.
inline constexpr auto kServerTimeout = 20s;
// The client waits 10 s before each attempt to reconnect; the attempt itself and the login
// that follows get the rest.
inline constexpr auto kReconnectTimeout = 40s;

inline constexpr std::string_view kPassword = "secret1";
inline constexpr std::string_view kLossLine = "[-] Соединение потеряно.";
inline constexpr std::string_view kCountdown = "Попытка соединения через";
inline constexpr std::string_view kRestored = "[+] Соединение восстановлено.";

inline std::unique_ptr<Session> startClient(const std::filesystem::path& profileDir,
                                            std::string_view address) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_NE(bus, nullptr) << "needs a session bus with a keyring: run it through with_keyring.sh";
  std::string error;
  auto s =
      Session::start({.program = PLUMO_BINARY,
                      .args = {"-profile-dir", profileDir.string(), "-addr", std::string(address)},
                      .rows = 40,
                      .cols = 100,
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
  ASSERT_TRUE(s.waitForText("Пароль сохраняется только при сохранении настроек."))
      << s.screenText();
  s.type(login);
  s.press("down");
  s.type(display);
  s.press("down");
  s.type(std::string(login) + "@example.com");
  s.press("down");
  for (int i = 0; i < 64; ++i) s.press("backspace");  // the form starts from the built-in address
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
                                                 std::string_view display) {
  auto s = startClient(profileDir, address);
  if (!s) return s;
  submitRegistration(*s, login, display, address);
  EXPECT_TRUE(s->waitForText(greeting(display), kServerTimeout)) << s->screenText();
  return s;
}

// From the chat screen with the footer focused, `stepsRight` buttons left of "Добавить
// комнату" (two from the first): creates `room` (protected when `password` is not empty),
// enters it and puts the focus on the message input.
inline void createRoom(Session& s, std::string_view room, std::string_view password,
                       int stepsRight = 2) {
  for (int i = 0; i < stepsRight; ++i) s.press("right");
  s.press("enter");
  ASSERT_TRUE(s.waitForText("Создать комнату")) << s.screenText();
  s.type(room);
  s.press("tab");
  s.type(password);
  s.press("enter");
  ASSERT_TRUE(s.waitForText("вы вошли в комнату \"" + std::string(room) + "\"", kServerTimeout))
      << s.screenText();
  s.press("tab");  // footer -> input
}

inline void sendLine(Session& s, std::string_view text) {
  s.type(text);
  s.press("enter");
}

inline int rowsWith(const Session& s, std::string_view text) {
  const std::vector<std::string> rows = s.screenRows();
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
    return row.find(text) != std::string::npos;
  }));
}

// On the screen now, or drawn at some point since `mark` (a line that lived between two reads
// of the terminal leaves its text in the output).
inline bool shownSince(const Session& s, std::size_t mark, std::string_view text) {
  return s.find(text) || s.output().find(text, mark) != std::string::npos;
}

// Starts the server again on the root and port of one that crashed, as an operator would
// after a crash. The old log goes first, so that the start-up line read is the new one's.
inline std::unique_ptr<ServerProcess> restartServer(const std::filesystem::path& root, int port) {
  std::unique_ptr<ServerProcess> server;
  for (int attempt = 0; attempt < 3 && (!server || server->port() == 0); ++attempt) {
    server.reset();
    std::filesystem::remove(root / "server.log");
    server = std::make_unique<ServerProcess>(root, port);
  }
  return server;
}

// Waits for the next message of `type`, skipping the rest; nothing when none came in time.
inline std::optional<protocol::Message> skipTo(net::Conn& conn, std::string_view type) {
  while (std::optional<protocol::Message> msg = conn.nextWithin(kServerTimeout)) {
    if (msg->Type == type) return msg;
  }
  return std::nullopt;
}

// A second user over the connection layer alone: registered as `login` and entered into
// `room`. Gives the connection and the room's history as the server sent it on entry.
struct RoomMember {
  std::shared_ptr<net::Conn> conn;
  std::optional<protocol::Message> history;
};

inline RoomMember joinedMember(std::string_view address, std::string_view login,
                               std::string_view room, std::string_view roomPassword = {}) {
  net::Dialed dialed = net::dialTrusting(address, devCaPem());
  EXPECT_TRUE(dialed.conn) << dialed.error.value_or("");
  if (!dialed.conn) return {};
  net::Send(dialed.conn, {.Type = "auth",
                          .Login = std::string(login),
                          .DisplayName = "Гость " + std::string(login),
                          .Email = std::string(login) + "@example.com",
                          .Password = std::string(kPassword)});
  EXPECT_TRUE(skipTo(*dialed.conn, "register_ok"));
  net::Send(
      dialed.conn,
      {.Type = "join_room", .Room = std::string(room), .Password = std::string(roomPassword)});
  return {dialed.conn, skipTo(*dialed.conn, "history")};
}

// The texts of a "history" message, oldest first.
inline std::vector<std::string> texts(const protocol::Message& history) {
  std::vector<std::string> out;
  for (const protocol::Message& m : history.Messages) out.push_back(m.Text);
  return out;
}

}  // namespace plumo::e2e
