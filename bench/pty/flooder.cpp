/*
 * Connects a second user to the chat server over a blocking net::Conn. join dials, registers the
 * login and joins the room, waiting for the matching answer each time. Only then does it start a
 * thread that reads and drops every incoming message. send writes room messages on the caller's
 * thread while that thread reads. The destructor closes the connection before it joins the thread,
 * which loops for as long as next() yields a message.
 */
#include "flooder.hpp"

#include <fmt/format.h>

#include <chrono>

namespace plumo::bench {

namespace {

using namespace std::chrono_literals;

// The first message of one of the given types, skipping others; nothing after the limit.
std::optional<protocol::Message> awaitType(net::Conn& conn,
                                           std::initializer_list<std::string_view> types) {
  // Each wait lasts at most a second, so the 20 s deadline is checked at least once a second;
  // messages of other types are dropped.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<protocol::Message> msg = conn.nextWithin(1000ms);
    if (!msg) continue;
    for (std::string_view type : types) {
      if (msg->Type == type) return msg;
    }
  }
  return std::nullopt;
}

}  // namespace

Flooder::~Flooder() {
  net::Close(conn_);
  if (drain_.joinable()) drain_.join();
}

std::unique_ptr<Flooder> Flooder::join(std::string_view addr, std::string_view login,
                                       std::string_view room, std::string* error) {
  net::Dialed dialed = net::Dial(addr);
  if (!dialed.conn) {
    *error = "dial: " + dialed.error.value_or("?");
    return nullptr;
  }
  // The constructor is private, so make_unique can't reach it.
  std::unique_ptr<Flooder> f(new Flooder());
  f->conn_ = dialed.conn;
  f->room_ = room;
  protocol::Message auth{.Type = "auth",
                         .Login = std::string(login),
                         .DisplayName = "Поток",
                         .Email = std::string(login) + "@example.com",
                         .Password = "secret1"};
  net::Send(f->conn_, auth);
  std::optional<protocol::Message> answer = awaitType(*f->conn_, {"register_ok", "register_fail"});
  // On an early return the unique_ptr destroys f, whose destructor closes the connection; drain_
  // has not started, so there is nothing to join.
  if (!answer || answer->Type != "register_ok") {
    *error = "registration: " + (answer ? answer->Text : std::string("no answer"));
    return nullptr;
  }
  net::Send(f->conn_, protocol::Message{.Type = "join_room", .Room = std::string(room)});
  answer = awaitType(*f->conn_, {"history", "error"});
  if (!answer || answer->Type != "history") {
    *error = "join: " + (answer ? answer->Text : std::string("no answer"));
    return nullptr;
  }
  // Until this point awaitType is the only reader of the connection. The raw pointer stays valid
  // because the destructor joins the thread before the object goes.
  f->drain_ = std::thread([raw = f.get()] { raw->drainEchoes(); });
  return f;
}

bool Flooder::send(std::int64_t first, std::int64_t count) {
  protocol::Message msg{.Type = "room_msg", .Room = room_};
  for (std::int64_t n = first; n < first + count; ++n) {
    msg.Text = textFor(n);
    // The first failed send stops the loop, and the texts after it are not sent.
    if (net::Send(conn_, msg)) return false;
  }
  return true;
}

std::string Flooder::textFor(std::int64_t n) {
  // Zero-padded to six digits, so 42 becomes m000042; larger numbers print in full, so 1234567
  // gives m1234567.
  return fmt::format("m{:06}", n);
}

void Flooder::drainEchoes() {
  while (conn_->next()) {
  }
}

}  // namespace plumo::bench
