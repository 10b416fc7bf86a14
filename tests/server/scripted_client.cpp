/*
 * Implements the test clients. ScriptedClient speaks the protocol through the net layer, and
 * RawTlsClient writes and reads raw TLS bytes on a socket it sets up itself. ScriptedClient::next
 * is the single reader: it waits up to ten seconds, swallows pings (answering them unless told not
 * to), and turns a closed connection or a silent wait into a message of type kClosed or kTimeout.
 * expect, skipTo, waitClosed and the sign-up helpers all build on next. The PrintTo overloads let
 * gtest print protocol values as their encoded text in failure messages.
 */
#include "scripted_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "protocol/encoder.hpp"

namespace plumo::protocol {

// gtest finds these overloads by argument-dependent lookup and uses them whenever a protocol value
// appears in a failed assertion.
void PrintTo(const Message& msg, std::ostream* out) {
  *out << encode(msg);
}
// A Member or RoomInfo is wrapped in an otherwise empty Message so the one encoder can print it.
void PrintTo(const Member& member, std::ostream* out) {
  *out << encode(Message{.MemberList = {member}});
}
void PrintTo(const RoomInfo& info, std::ostream* out) {
  *out << encode(Message{.RoomsInfo = {info}});
}

}  // namespace plumo::protocol

namespace plumo::server::testing {

using protocol::Message;

namespace {

// Every wait of ScriptedClient uses this limit, so a test that expects a missing answer fails
// after ten seconds rather than hanging.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// The kClosed and kTimeout sentinels are printed by name, because encoding them would make them
// look like real server messages.
std::string shown(const Message& msg) {
  if (msg.Type == ScriptedClient::kClosed || msg.Type == ScriptedClient::kTimeout) return msg.Type;
  return protocol::encode(msg);
}

}  // namespace

// Reads the whole certificate file named by the PLUMO_DEV_CA_CERT macro. If the file cannot be
// opened, the result is an empty string.
std::string devCaPem() {
  std::ifstream file(PLUMO_DEV_CA_CERT);
  std::stringstream pem;
  pem << file.rdbuf();
  return pem.str();
}

// Each message on the wire is its encoding followed by a newline, the same line format the
// robustness test writes by hand.
std::string frame(const protocol::Message& msg) {
  return protocol::encode(msg) + "\n";
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint16_t portOf(const std::string& address) {
  return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// A failed dial is recorded as a test failure but does not throw, so conn_ stays empty and next()
// then reports kClosed.
ScriptedClient::ScriptedClient(const std::string& address, bool answerPings)
    : answerPings_(answerPings) {
  net::Dialed dialed = net::dialTrusting(address, devCaPem());
  if (!dialed.conn) ADD_FAILURE() << "cannot connect to " << address << ": " << *dialed.error;
  conn_ = std::move(dialed.conn);
}

ScriptedClient::~ScriptedClient() {
  net::Close(conn_);
}

void ScriptedClient::send(Message msg) {
  if (const auto error = net::Send(conn_, msg)) ADD_FAILURE() << "send failed: " << *error;
}

// Pings are consumed here and never returned, so callers see only real answers. A client built
// with answerPings false lets them go unanswered, which is how a silent session is made.
Message ScriptedClient::next() {
  if (!conn_) return Message{.Type = std::string(kClosed)};
  while (true) {
    auto msg = conn_->nextWithin(kWaitLimit);
    if (!msg) {
      // claimClosure tells a connection the server closed apart from ten seconds of silence, so
      // callers can report which one happened.
      return Message{.Type = std::string(conn_->claimClosure() ? kClosed : kTimeout)};
    }
    if (msg->Type != "ping") return *msg;
    if (answerPings_) send(Message{.Type = "pong"});
  }
}

// A wrong type adds a non-fatal failure but still returns the message, so the test goes on with
// what actually arrived.
Message ScriptedClient::expect(std::string_view type) {
  Message msg = next();
  EXPECT_EQ(msg.Type, type) << "got " << shown(msg);
  return msg;
}

// Everything before the wanted type is discarded. On closure or timeout the sentinel is returned
// after a failure is recorded, so callers such as awaitMembers can stop looping.
Message ScriptedClient::skipTo(std::string_view type) {
  while (true) {
    Message msg = next();
    if (msg.Type == type) return msg;
    if (msg.Type == kClosed || msg.Type == kTimeout) {
      ADD_FAILURE() << "waiting for " << type << ": " << msg.Type;
      return msg;
    }
  }
}

// Reads the connection directly rather than through next(), because next() would swallow the very
// ping being checked. The pong is sent even when something else arrived.
void ScriptedClient::answerPing() {
  const auto msg = conn_ ? conn_->nextWithin(kWaitLimit) : std::nullopt;
  EXPECT_EQ(msg ? msg->Type : "<nothing>", "ping");
  send(Message{.Type = "pong"});
}

// Other messages are drained; the result is true only if the server closes the connection before
// ten seconds pass with nothing arriving.
bool ScriptedClient::waitClosed() {
  while (true) {
    const Message msg = next();
    if (msg.Type == kClosed) return true;
    if (msg.Type == kTimeout) return false;
  }
}

Message ScriptedClient::signUp(std::string login, std::string password, std::string display,
                               std::string email) {
  send(Message{.Type = "auth",
               .Login = std::move(login),
               .DisplayName = std::move(display),
               .Email = std::move(email),
               .Password = std::move(password)});
  // A sign-up is an auth request for a new login, and anything other than register_ok fails the
  // test.
  return expect("register_ok");
}

Message ScriptedClient::logIn(std::string login, std::string password) {
  send(Message{.Type = "login", .Login = std::move(login), .Password = std::move(password)});
  // The raw answer is returned so tests can check a refusal as well as login_ok.
  return next();
}

void ScriptedClient::enter(std::string room, std::string password) {
  send(Message{.Type = "join_room", .Room = std::move(room), .Password = std::move(password)});
  // Stops at the history, leaving the member list unread for the caller to check or skip.
  skipTo("history");
}

struct RawTlsClient::Tls {
  int fd = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
};

// A receiveBuffer of zero or less leaves the system's receive buffer size unchanged.
RawTlsClient::RawTlsClient(std::uint16_t port, int receiveBuffer, const char* source,
                           std::string_view preamble)
    : tls_(std::make_unique<Tls>()) {
  // The server may close while a long write is still under way; that is an answer, not a crash.
  std::signal(SIGPIPE, SIG_IGN);
  tls_->fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0) {
    ::setsockopt(tls_->fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  // With this receive timeout, SSL_read returns a failure after ten seconds of silence, which ends
  // readToEnd and readUntil instead of blocking forever.
  const timeval limit{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(tls_->fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  if (::bind(tls_->fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    ADD_FAILURE() << "cannot connect from " << source;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(tls_->fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "raw connect failed";
    return;
  }
  // The plain preamble goes out before the TLS handshake as two separate sends, with a 30 ms pause
  // after any piece whose length equals half. An 11-byte preamble is sent as 5 then 6 bytes with
  // one pause. An even length such as 10 gives two 5-byte pieces and two pauses, and an empty
  // preamble costs two pauses.
  const std::size_t half = preamble.size() / 2;
  for (const auto piece : {preamble.substr(0, half), preamble.substr(half)}) {
    if (::send(tls_->fd, piece.data(), piece.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(piece.size())) {
      ADD_FAILURE() << "cannot write the preamble";
    }
    if (piece.size() == half) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // The context is created without loading any CA, unlike ScriptedClient.
  tls_->ctx = SSL_CTX_new(TLS_client_method());
  tls_->ssl = SSL_new(tls_->ctx);
  SSL_set_fd(tls_->ssl, tls_->fd);
  if (SSL_connect(tls_->ssl) != 1) ADD_FAILURE() << "raw TLS handshake failed";
}

RawTlsClient::~RawTlsClient() {
  // OpenSSL's free functions accept null, so this also runs cleanly when the constructor returned
  // early after a failed connect.
  SSL_free(tls_->ssl);
  SSL_CTX_free(tls_->ctx);
  if (tls_->fd >= 0) ::close(tls_->fd);
}

// SSL_write may accept only part of the bytes, so the loop resends the rest until everything is
// written or a write fails.
void RawTlsClient::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int wrote = SSL_write(tls_->ssl, bytes.data(), static_cast<int>(bytes.size()));
    if (wrote <= 0) return;  // the server may close before it has read everything
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// Collects everything until the server closes, an error occurs, or ten seconds pass with nothing
// to read.
std::string RawTlsClient::readToEnd() {
  std::string received;
  char buf[4096];
  int got = 0;
  while ((got = SSL_read(tls_->ssl, buf, sizeof buf)) > 0) received.append(buf, got);
  return received;
}

bool RawTlsClient::hasInput() {
  // Bytes already decrypted into the SSL object do not show on the socket, so they are checked
  // before the zero-timeout poll.
  if (SSL_pending(tls_->ssl) > 0) return true;
  pollfd fd{tls_->fd, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

std::string RawTlsClient::readUntil(std::string_view needle) {
  std::string received;
  char buf[16384];
  int got = 0;
  while ((got = SSL_read(tls_->ssl, buf, sizeof buf)) > 0) {
    // The search starts needle.size() bytes before the old end, so a needle split across two reads
    // is still found. For example, with 100 bytes received and a 12-byte needle, the search starts
    // at byte 88.
    const std::size_t from = received.size() > needle.size() ? received.size() - needle.size() : 0;
    received.append(buf, got);
    // The result may also end without the needle, after a closure or the ten-second timeout, so
    // callers check it for themselves.
    if (received.find(needle, from) != std::string::npos) break;
  }
  return received;
}

}  // namespace plumo::server::testing
