#pragma once

// The client as the fault scenarios drive it: registered (registered_client.hpp) and put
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
#include "registered_client.hpp"
#include "scripted_peer.hpp"
#include "server_process.hpp"

namespace plumo::e2e {

using namespace std::chrono_literals;

// The client waits 10 s before each attempt to reconnect; the attempt itself and the login
// that follows get the rest.
inline constexpr auto kReconnectTimeout = 40s;

inline constexpr std::string_view kLossLine = "[-] Соединение потеряно.";
inline constexpr std::string_view kCountdown = "Попытка соединения через";
inline constexpr std::string_view kRestored = "[+] Соединение восстановлено.";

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

// A second user over the connection layer alone: registered as `login` (shown as `display`,
// or "Гость <login>" when that is empty) and entered into `room`. Gives the connection and the
// room's history as the server sent it on entry.
struct RoomMember {
  std::shared_ptr<net::Conn> conn;
  std::optional<protocol::Message> history;
};

inline RoomMember joinedMember(std::string_view address, std::string_view login,
                               std::string_view room, std::string_view roomPassword = {},
                               std::string_view display = {}) {
  net::Dialed dialed = net::dialTrusting(address, devCaPem());
  EXPECT_TRUE(dialed.conn) << dialed.error.value_or("");
  if (!dialed.conn) return {};
  net::Send(dialed.conn,
            {.Type = "auth",
             .Login = std::string(login),
             .DisplayName = display.empty() ? "Гость " + std::string(login) : std::string(display),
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
