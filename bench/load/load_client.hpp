#pragma once

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "protocol/message.hpp"
#include "protocol/stream_decoder.hpp"

namespace plumo::bench {

// One chat client of the load program: a TLS connection driven by the program's single event
// loop (a thread per client would measure the scheduler, not the server). It answers pings by
// itself and hands every other message to `onMessage`.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
 public:
  using Handler = std::function<void(LoadClient&, const protocol::Message&)>;

  LoadClient(asio::io_context& io, asio::ssl::context& tls, int index, Handler onMessage);

  // Connects from the loopback address `source` to 127.0.0.1:`port`; `ready` runs once the
  // handshake is done (with false when it failed).
  void start(const std::string& source, std::uint16_t port, std::function<void(bool)> ready);
  void send(const protocol::Message& msg);
  void close();

  int index() const { return index_; }
  bool failed() const { return failed_; }

 private:
  void read();
  void writeNext();
  void fail();

  asio::ssl::stream<asio::ip::tcp::socket> stream_;
  int index_;
  Handler onMessage_;
  protocol::StreamDecoder decoder_;
  std::array<char, 16384> buffer_{};
  std::deque<std::string> pending_;
  bool writing_ = false;
  bool failed_ = false;
};

}  // namespace plumo::bench
