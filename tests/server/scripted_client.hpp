#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "net/conn.hpp"
#include "protocol/message.hpp"

namespace plumo::protocol {

// Failures show wire records as the wire writes them.
void PrintTo(const Message& msg, std::ostream* out);
void PrintTo(const Member& member, std::ostream* out);
void PrintTo(const RoomInfo& info, std::ostream* out);

}  // namespace plumo::protocol

namespace plumo::server::testing {

// The development CA that signs the test server's certificate.
std::string devCaPem();

// A client that plays one side of a conversation through the real connection layer. Every
// wait is bounded: a message that does not come turns into a test failure, never a hang.
class ScriptedClient {
 public:
  // Types next() reports when no message came.
  static constexpr std::string_view kClosed = "<closed>";
  static constexpr std::string_view kTimeout = "<timeout>";

  // Connects to `address`; a client that does not answer pings plays a vanished peer.
  explicit ScriptedClient(const std::string& address, bool answerPings = true);
  ~ScriptedClient();
  ScriptedClient(const ScriptedClient&) = delete;

  void send(protocol::Message msg);
  // The next message other than "ping".
  protocol::Message next();
  // next(), which must be of `type`.
  protocol::Message expect(std::string_view type);
  // Skips messages until one of `type` arrives.
  protocol::Message skipTo(std::string_view type);
  // Waits for the server's next message, which must be a "ping", and answers it.
  void answerPing();
  // Skips whatever comes until the server ends the connection; false if it does not.
  bool waitClosed();

  // Registration that must succeed; returns the "register_ok".
  protocol::Message signUp(std::string login, std::string password = "пароль",
                           std::string display = {}, std::string email = {});
  // Sends "login" and returns the answer.
  protocol::Message logIn(std::string login, std::string password = "пароль");
  // Sends "join_room" and skips to the "history" that completes a successful entry.
  void enter(std::string room, std::string password = {});

 private:
  std::shared_ptr<net::Conn> conn_;
  bool answerPings_;
};

// A TLS client that sends raw bytes, for input no well-behaved client would send.
class RawTlsClient {
 public:
  // A non-zero `receiveBuffer` keeps the kernel's receive buffer that small, for a client that
  // stops reading; `source` is the loopback address it connects from; `preamble` is written
  // before the TLS handshake, as a load balancer writes its PROXY header, in two pieces a
  // moment apart (the second half may come later).
  explicit RawTlsClient(std::uint16_t port, int receiveBuffer = 0, const char* source = "127.0.0.1",
                        std::string_view preamble = {});
  ~RawTlsClient();
  RawTlsClient(const RawTlsClient&) = delete;

  void write(std::string_view bytes);
  // Everything the server sends until it closes the connection (or a bounded wait ends).
  std::string readToEnd();
  // What the server sends up to and including `needle` (or until a bounded wait ends).
  std::string readUntil(std::string_view needle);
  // True when something from the server is waiting to be read now.
  bool hasInput();

 private:
  struct Tls;
  std::unique_ptr<Tls> tls_;
};

// One message as a client writes it on the wire: encoded and ended by a line break.
std::string frame(const protocol::Message& msg);

bool contains(std::string_view haystack, std::string_view needle);

// Seconds passed since `start`: bounds that grow with how long a burst took to be served.
double secondsSince(std::chrono::steady_clock::time_point start);

// "127.0.0.1:PORT" -> PORT.
std::uint16_t portOf(const std::string& address);

}  // namespace plumo::server::testing
