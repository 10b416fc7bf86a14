/*
 * Shared fixture for the chat model tests. RecordingConnection stands in for the server link: it
 * keeps each sent message in `sent` and reports itself alive only while `open` is true. ChatTest
 * builds a Model wired to that connection, with a clock that returns the fixture's `now`. Tests
 * drive the model only through Update with key, typed and window-size events, and read the model
 * fields, the recorded messages and the ANSI-stripped View.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model.hpp"
#include "platform/clipboard.hpp"
#include "text/case.hpp"
#include "tui/layout.hpp"

namespace plumo::chat_test {

using namespace std::chrono_literals;

// A connection that records what the model sends.
class RecordingConnection : public Connection {
 public:
  // Returns nullopt for every message and keeps a copy in `sent` for the tests to inspect.
  std::optional<std::string> send(const protocol::Message& msg) override {
    sent.push_back(msg);
    return std::nullopt;
  }
  void close() override { open = false; }
  bool alive() override { return open; }
  // The model never receives anything over this connection.
  std::optional<protocol::Message> next() override { return std::nullopt; }
  std::optional<protocol::Message> nextWithin(std::chrono::milliseconds) override {
    return std::nullopt;
  }

  std::vector<protocol::Message> sent;
  bool open = true;
};

// A named key such as "enter" or "ctrl+a" carries no text, whereas typed sets both the name and
// the text to the same characters.
inline tui::KeyEvent key(std::string name) {
  return tui::KeyEvent{std::move(name), "", false, false};
}

inline tui::KeyEvent typed(std::string text) {
  return tui::KeyEvent{text, text, false, false};
}

inline protocol::Message message(std::string type) {
  protocol::Message m;
  m.Type = std::move(type);
  return m;
}

// A logged-in user "me" (shown as "Я") on the chat screen, 80 x 24, with a live connection.
class ChatTest : public ::testing::Test {
 protected:
  ChatTest() {
    // The 80 x 24 size comes first, so the model has dimensions before anything is drawn.
    model.Update(tui::WindowSizeEvent{80, 24});
    model.scr = screenChat;
    // Login "me" and display "Я" are what the self and role checks in the tests compare against.
    model.login = "me";
    model.display = "Я";
    model.conn = conn;
  }

  std::string screen() { return tui::stripAnsi(model.View()); }
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> types;
    for (const auto& m : conn->sent) types.push_back(m.Type);
    return types;
  }
  void press(const std::string& name) { model.Update(key(name)); }
  void typeText(const std::string& text) {
    for (char c : text) model.Update(typed(std::string(1, c)));
  }
  void enterRoom(const std::string& room, std::vector<protocol::Member> members = {}) {
    model.currentRoom = room;
    auto info = std::make_shared<roomInfo>();
    info->Name = room;
    info->MemberList = std::move(members);
    // Rooms are keyed by lower-cased name, so tests later look up "Chess" as "chess".
    model.rooms[text::toLower(room)] = info;
  }
  std::vector<std::string> plainMessages() const {
    std::vector<std::string> out;
    for (const auto& m : model.messages) out.push_back(tui::stripAnsi(m));
    return out;
  }

  // The model's clock lambda returns this value, so assigning `now` moves the model's time.
  WallClock::time_point now = WallClock::time_point(1000s);
  std::shared_ptr<RecordingConnection> conn = std::make_shared<RecordingConnection>();
  // The lambda captures this, so the model reads `now` at each call; the other two services are
  // null.
  Model model{Services{[this] { return now; }, nullptr, nullptr}};
};

}  // namespace plumo::chat_test
