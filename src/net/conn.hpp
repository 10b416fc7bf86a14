#pragma once

#include <array>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "net/inbox.hpp"
#include "net/tls_stream.hpp"
#include "protocol/message.hpp"
#include "protocol/stream_decoder.hpp"

namespace plumo::net {

class Conn;
struct Dialed;
Dialed dialTrusting(std::string_view addr, std::string_view caPem);
ErrorText Send(const std::shared_ptr<Conn>& conn, const protocol::Message& msg);
ErrorText Close(const std::shared_ptr<Conn>& conn);
bool Alive(const std::shared_ptr<Conn>& conn);

// The client's link to the chat server: one TLS stream, a reader that decodes it into a queue
// of 64 messages, and a send path that writes one message at a time.
//
// Each connection owns an I/O thread, the only thread that touches the TLS stream (neither
// OpenSSL's nor Schannel's streams may be read and written from two threads at once): it runs the
// reader, every write and the close. Send and Close hand their work to it and wait for the result.
class Conn {
 public:
  static constexpr auto kWriteLimit = std::chrono::seconds(10);
  static constexpr std::size_t kReadSize = 4096;

  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // The next message from the server, waiting as long as it takes; nothing once the reader
  // has ended and every message before the end was taken (then on every later call too).
  std::optional<protocol::Message> next();
  // The same, giving up (with nothing) after `limit`.
  std::optional<protocol::Message> nextWithin(std::chrono::milliseconds limit);
  // True for exactly one caller once next() has reported the end, so that a waiting command
  // turns the end of a connection into exactly one "disconnected".
  bool claimClosure() { return in_.claimClosure(); }

 private:
  friend Dialed dialTrusting(std::string_view addr, std::string_view caPem);
  friend ErrorText Send(const std::shared_ptr<Conn>& conn, const protocol::Message& msg);
  friend ErrorText Close(const std::shared_ptr<Conn>& conn);
  friend bool Alive(const std::shared_ptr<Conn>& conn);

  Conn();
  // The stream that trusts the roots of `caPem`; false when it holds no readable certificate.
  bool trust(std::string_view caPem);

  // Dialling, on the caller's thread before the I/O thread exists.
  ErrorText connect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                    std::chrono::milliseconds limit);
  void start();

  ErrorText send(const protocol::Message& msg);
  ErrorText close();
  bool alive();
  ErrorText closeLocked();

  // I/O thread only.
  void readLoop();
  void onRead(const asio::error_code& error, std::size_t bytes);
  void endReader(std::string_view error);
  asio::error_code closeSocket();

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning_;
  std::unique_ptr<TlsStream> stream_;
  Inbox in_;

  std::mutex mu_;  // serialises Send, Close and Alive
  bool closed_ = false;

  // Owned by the I/O thread.
  protocol::StreamDecoder decoder_;
  std::array<char, kReadSize> readBuffer_{};
  bool reading_ = false;
  bool readerEnded_ = false;
  bool backlogReported_ = false;  // one log line per stretch of reading behind a full queue

  std::thread ioThread_;
};

// The outcome of Dial: a live connection, or the text of the failure.
struct Dialed {
  std::shared_ptr<Conn> conn;  // empty exactly when `error` is set
  ErrorText error;
};

// Opens a connection to "host:port" or "[ipv6]:port", trusting only the built-in root
// certificate: resolves the name (IPv4 preferred), then connects and completes the TLS
// handshake (TLS 1.2 at least, the server's certificate valid for the host as written) within
// 5 s. Runs on the caller's thread.
Dialed Dial(std::string_view addr);

// Dial with another trusted root (PEM) in place of the built-in one.
Dialed dialTrusting(std::string_view addr, std::string_view caPem);

// Writes one message (the caller's thread waits at most 10 s; on timeout the connection is
// closed). On a closed connection nothing is written and there is no error. No connection:
// no error.
ErrorText Send(const std::shared_ptr<Conn>& conn, const protocol::Message& msg);

// Closes the connection without waiting for the server; the reader then ends. A second call,
// or no connection, is no error.
ErrorText Close(const std::shared_ptr<Conn>& conn);

// True when there is a connection and it has not been closed by the client. A connection the
// server ended stays alive until it is closed.
bool Alive(const std::shared_ptr<Conn>& conn);

}  // namespace plumo::net
