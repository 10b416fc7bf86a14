/*
 * Test doubles and a fixture for driving the client Model without a network. ScriptedConnection
 * plays the server: the model's sends are recorded, and messages the test pushes come out of
 * next()/nextWithin() in order, under one mutex, with a condition variable waking waiters on a
 * push or a close. AccountTest gives each test a temporary profile folder, an in-memory credential
 * store, a fixed clipboard and a dial function that records each address and makes a fresh
 * ScriptedConnection unless dialError is set. start() builds the Model from these, so it must run
 * before the helpers that touch model.
 */
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/model.hpp"
#include "platform/clipboard.hpp"
#include "store/memory_credential_store.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo::account_test {

// A connection whose server side the test scripts: it records what the model sends and hands
// out the messages the test queues.
class ScriptedConnection : public Connection {
 public:
  // Always reports success, with no error string, and keeps a copy for sent().
  std::optional<std::string> send(const protocol::Message& msg) override {
    std::lock_guard lock(mu_);
    sent_.push_back(msg);
    return std::nullopt;
  }
  // Wakes any waiter, so nextWithin() stops waiting at once; messages still queued are handed out
  // first.
  void close() override {
    std::lock_guard lock(mu_);
    open_ = false;
    changed_.notify_all();
  }
  bool alive() override {
    std::lock_guard lock(mu_);
    return open_;
  }
  std::optional<protocol::Message> next() override {
    // The two-second bound keeps a model that waits for a reply from blocking a test forever.
    return nextWithin(std::chrono::milliseconds(2000));
  }
  std::optional<protocol::Message> nextWithin(std::chrono::milliseconds limit) override {
    std::unique_lock lock(mu_);
    // The wait ends early on a queued message or a close. A timeout and a close with an empty
    // queue both give nullopt.
    changed_.wait_for(lock, limit, [&] { return !inbox_.empty() || !open_; });
    if (inbox_.empty()) return std::nullopt;
    protocol::Message msg = inbox_.front();
    inbox_.pop_front();
    return msg;
  }

  void push(protocol::Message msg) {
    std::lock_guard lock(mu_);
    inbox_.push_back(std::move(msg));
    changed_.notify_all();
  }
  // Returns a copy taken under the lock, so callers can iterate while the model sends from another
  // thread.
  std::vector<protocol::Message> sent() const {
    std::lock_guard lock(mu_);
    return sent_;
  }
  std::vector<std::string> sentTypes() const {
    std::vector<std::string> types;
    for (const auto& m : sent()) types.push_back(m.Type);
    return types;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::deque<protocol::Message> inbox_;
  std::vector<protocol::Message> sent_;
  bool open_ = true;
};

class FixedClipboard : public platform::Clipboard {
 public:
  std::string text;
  std::string read() override { return text; }
};

inline tui::KeyEvent key(std::string name) {
  tui::KeyEvent k{name, "", false, false};
  // A one-code-point name such as "a" or "ж" also carries the text it types; a named key like
  // "esc" has three code points and empty text.
  if (text::codePointCount(name) == 1) k.text = name;  // a character key
  return k;
}

// For example, paste("ab") gives name "[ab]" and text "ab", with the last flag set, unlike key().
inline tui::KeyEvent paste(std::string text) {
  return tui::KeyEvent{"[" + text + "]", text, false, true};
}

inline protocol::Message message(std::string type) {
  protocol::Message m;
  m.Type = std::move(type);
  return m;
}

// serverName goes into DisplayName, the name the server holds for the account.
inline protocol::Message loginOk(std::string login, std::string serverName, std::string id = "") {
  protocol::Message m = message("login_ok");
  m.Login = std::move(login);
  m.DisplayName = std::move(serverName);
  m.ID = std::move(id);
  return m;
}

inline std::vector<protocol::Message> sentOfType(const ScriptedConnection& c,
                                                 const std::string& type) {
  std::vector<protocol::Message> out;
  for (const auto& m : c.sent()) {
    if (m.Type == type) out.push_back(m);
  }
  return out;
}

// A model with a profile folder of its own, an in-memory credential store and a dialer that
// hands out scripted connections (or fails with `dialError`).
class AccountTest : public ::testing::Test {
 protected:
  AccountTest() {
    credentials = std::make_shared<store::MemoryCredentialStore>();
    profiles = std::make_shared<store::ProfileStore>(dir_.string(), credentials);
  }

  // Each dial appends the address to dialed. With dialError set, it returns no connection and that
  // error; otherwise it returns a new connection, which lastConn() then returns.
  Services services() {
    Services s;
    s.profiles = profiles;
    s.clipboard = clipboard;
    s.dial = [this](std::string_view addr) {
      dialed.emplace_back(addr);
      if (dialError) return DialResult{nullptr, dialError};
      auto c = std::make_shared<ScriptedConnection>();
      conns.push_back(c);
      return DialResult{c, std::nullopt};
    };
    return s;
  }

  // A fresh model over the profile folder as it is now, 100 x 50.
  Model& start() {
    // The model reads the profile folder as it is at this moment, so saveProfile() calls must come
    // before start().
    model = std::make_unique<Model>(NewModel(services()));
    model->Update(tui::WindowSizeEvent{100, 50});
    return *model;
  }

  void saveProfile(const std::string& login, const std::string& display,
                   const std::string& password) {
    store::LocalProfile p;
    p.ID = login + "-id";
    p.Login = login;
    p.DisplayName = display;
    p.PasswordPlain = password;
    p.Server = "srv:9000";
    // Any non-empty result from saveProfile fails the test.
    ASSERT_FALSE(profiles->saveProfile(p));
  }

  // Delivers a message as if the wait on the current connection had returned it.
  Cmd fromServer(protocol::Message msg) {
    // Pairing the message with model->conn makes the model treat it as coming from the live
    // connection, not from a replaced one.
    return model->Update(serverMsg{std::move(msg), model->conn});
  }

  void press(const std::string& name) { model->Update(key(name)); }
  void typeText(const std::string& text) {
    // Each byte becomes one key, so only ASCII text turns into character keys.
    for (char c : text) model->Update(key(std::string(1, c)));
  }
  std::string screen() const { return tui::stripAnsi(model->View()); }
  std::vector<std::string> plainMessages() const {
    std::vector<std::string> out;
    for (const auto& m : model->messages) out.push_back(tui::stripAnsi(m));
    return out;
  }
  std::shared_ptr<ScriptedConnection> lastConn() const {
    return conns.empty() ? nullptr : conns.back();
  }

  test_support::TempDir temp_{"plumo-app"};
  // Set after temp_ by declaration order; empty when no folder could be made.
  std::filesystem::path dir_ = temp_.path();
  std::shared_ptr<store::MemoryCredentialStore> credentials;
  std::shared_ptr<store::ProfileStore> profiles;
  std::shared_ptr<FixedClipboard> clipboard = std::make_shared<FixedClipboard>();
  std::optional<std::string> dialError;
  std::vector<std::string> dialed;
  std::vector<std::shared_ptr<ScriptedConnection>> conns;
  std::unique_ptr<Model> model;
};

}  // namespace plumo::account_test
