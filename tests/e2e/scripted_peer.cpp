/*
 * Implements the scripted TLS peer. The constructor loads the development certificate and key into
 * a server context and binds a loopback listener on a port the system picks. accept waits for a
 * connection, limits how long its socket reads and writes may block, and finishes the TLS
 * handshake before wrapping the connection in a PeerLink. Each PeerLink owns its socket and SSL
 * object through Tls, feeds the decrypted bytes to a stream decoder and hands back whole messages.
 * A failed constructor leaves port_ at 0, so listening() is false and accept returns nullptr.
 */
#include "scripted_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include "protocol/encoder.hpp"

namespace plumo::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A blocked read or write inside one TLS record gives up after this long.
constexpr timeval kSocketLimit{.tv_sec = 20, .tv_usec = 0};
// SSL_write takes an int length, so each call is capped at 64 KiB to keep that cast in range.
constexpr std::size_t kWriteChunk = 64 * 1024;

// Clamped at 0, so a deadline that has passed gives poll a zero timeout (check once) instead of a
// negative one, which poll takes as wait forever.
int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

std::string devCaPem() {
  std::ifstream file(PLUMO_DEV_CA_CERT);
  std::stringstream pem;
  pem << file.rdbuf();
  return pem.str();
}

// SSL_free runs before close because the SSL object is bound to this fd. When accept returns
// early, the Tls is destroyed and releases whatever was already set up.
struct PeerLink::Tls {
  int fd = -1;
  SSL* ssl = nullptr;
  ~Tls() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
};

PeerLink::PeerLink(std::unique_ptr<Tls> tls) : tls_(std::move(tls)) {}
PeerLink::~PeerLink() = default;

std::optional<protocol::Message> PeerLink::next(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  char buf[16 * 1024];
  for (;;) {
    // Messages already decoded are returned first, without reading. The deadline covers the whole
    // call across every read.
    if (std::optional<protocol::Message> msg = decoder_.next()) return msg;
    if (decoder_.error()) return std::nullopt;
    // Bytes already decrypted wait inside OpenSSL, where poll cannot see them.
    if (SSL_pending(tls_->ssl) == 0 && !readable(tls_->fd, millisecondsUntil(deadline))) {
      return std::nullopt;
    }
    // Returns at most 0 when the client closed the connection, on an error, or when SO_RCVTIMEO
    // ran out.
    const int got = SSL_read(tls_->ssl, buf, sizeof buf);
    if (got <= 0) return std::nullopt;
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
  }
}

// For example, 150 KiB goes out as 64, 64 and 22 KiB. If a chunk fails, the chunks before it have
// already been sent.
bool PeerLink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kWriteChunk);
    if (SSL_write(tls_->ssl, bytes.data(), static_cast<int>(size)) <= 0) return false;
    bytes.remove_prefix(size);
  }
  return true;
}

bool PeerLink::send(const protocol::Message& msg) {
  return write(protocol::encode(msg));
}

ScriptedPeer::ScriptedPeer() {
  // A client that goes away in the middle of a long write is an answer, not a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (ctx_ == nullptr || SSL_CTX_use_certificate_chain_file(ctx_, PLUMO_DEV_CERT) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, PLUMO_DEV_KEY, SSL_FILETYPE_PEM) != 1) {
    return;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // addr.sin_port stays 0, so the kernel picks the port, and getsockname reads it back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
}

ScriptedPeer::~ScriptedPeer() {
  if (listenFd_ >= 0) ::close(listenFd_);
  if (ctx_) SSL_CTX_free(ctx_);
}

std::unique_ptr<PeerLink> ScriptedPeer::accept(std::chrono::milliseconds limit) {
  if (!listening() || !readable(listenFd_, static_cast<int>(limit.count()))) return nullptr;
  auto tls = std::make_unique<PeerLink::Tls>();
  tls->fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (tls->fd < 0) return nullptr;
  ::setsockopt(tls->fd, SOL_SOCKET, SO_RCVTIMEO, &kSocketLimit, sizeof kSocketLimit);
  ::setsockopt(tls->fd, SOL_SOCKET, SO_SNDTIMEO, &kSocketLimit, sizeof kSocketLimit);
  tls->ssl = SSL_new(ctx_);
  if (tls->ssl == nullptr || SSL_set_fd(tls->ssl, tls->fd) != 1 || SSL_accept(tls->ssl) != 1) {
    return nullptr;
  }
  return std::unique_ptr<PeerLink>(new PeerLink(std::move(tls)));
}

}  // namespace plumo::e2e
