#pragma once

// A TLS server that plays the chat server from a test's script, for input no real server
// would send. It uses the development certificate that the client built for tests trusts.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/message.hpp"
#include "protocol/stream_decoder.hpp"

struct ssl_ctx_st;  // OpenSSL's SSL_CTX

namespace plumo::e2e {

// The development CA (PEM) that signs the test certificate, for test-side clients.
std::string devCaPem();

// One accepted connection. Every read and write is bounded in time, so a client that stops
// answering turns into a failed call, never a hang.
class PeerLink {
 public:
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // The client's next message; nothing when none came within `limit` or the client left.
  std::optional<protocol::Message> next(std::chrono::milliseconds limit);
  // The bytes as they stand; false once the client stopped taking them.
  bool write(std::string_view bytes);
  bool send(const protocol::Message& msg);

 private:
  friend class ScriptedPeer;
  struct Tls;
  explicit PeerLink(std::unique_ptr<Tls> tls);

  std::unique_ptr<Tls> tls_;
  protocol::StreamDecoder decoder_;
};

// Listens on 127.0.0.1 on a port the system picks and hands out one connection at a time.
class ScriptedPeer {
 public:
  ScriptedPeer();
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  bool listening() const { return port_ != 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The next client, its TLS handshake done; nullptr when none came within `limit`.
  std::unique_ptr<PeerLink> accept(std::chrono::milliseconds limit);

 private:
  int listenFd_ = -1;
  int port_ = 0;
  ssl_ctx_st* ctx_ = nullptr;
};

}  // namespace plumo::e2e
