#pragma once

#include <array>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/chat_service.hpp"
#include "core/transport.hpp"
#include "io/session_limits.hpp"
#include "protocol/stream_decoder.hpp"

namespace plumo::server {

// One client's TLS connection, run on the network thread: reads and decodes its messages for
// the chat rules and writes what they send through a queue bounded in bytes. A few requests are
// handled per turn of the loop, and none while the client's unread output is large, so that
// one client can neither starve the others nor fill the server's memory with answers.
class TlsSession final : public Transport, public std::enable_shared_from_this<TlsSession> {
 public:
  // `client` is the peer (the one a load balancer named, behind one); `slot` is the
  // connection's place under the server's connection caps, given back when the connection
  // closes; with `refusal`, the client is told it and the connection ends.
  TlsSession(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client,
             asio::ssl::context& tls, ChatService& service, const SessionLimits& limits,
             std::shared_ptr<void> slot, std::optional<protocol::Message> refusal = std::nullopt);

  // Completes the TLS handshake (within a time limit), then serves the client.
  void start();

  void deliver(std::shared_ptr<const std::string> frame) override;
  void hangUp() override;
  void disconnect() override;
  void holdInput(bool held) override;
  void loggedIn() override;
  const std::string& peerAddress() const override { return address_; }

 private:
  void onHandshake(const asio::error_code& error);
  void startLoginDeadline();
  void read();
  void onRead(const asio::error_code& error, std::size_t bytes);
  void dispatch();
  void scheduleDispatch();
  bool backedUp() const { return queuedBytes_ > limits_.outputPauseBytes; }
  void write();
  void onWrite(const asio::error_code& error);
  void closeGracefully();
  void closeSocket();
  void finish();

  asio::ssl::stream<asio::ip::tcp::socket> stream_;
  asio::steady_timer timer_;
  asio::steady_timer loginTimer_;
  ChatService& service_;
  const SessionLimits limits_;
  std::shared_ptr<void> slot_;
  std::optional<protocol::Message> refusal_;
  std::string peer_;
  std::string address_;
  ClientPtr client_;
  protocol::StreamDecoder decoder_;
  // One TLS record at most arrives per read.
  std::array<char, 16 * 1024> buffer_{};
  std::deque<std::shared_ptr<const std::string>> outgoing_;
  std::size_t queuedBytes_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool dispatchScheduled_ = false;
  bool held_ = false;
  bool loggedIn_ = false;
  bool hangingUp_ = false;
  bool closed_ = false;
  bool finished_ = false;
};

}  // namespace plumo::server
