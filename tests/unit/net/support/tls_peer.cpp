/*
 * A minimal TLS server for tests, on loopback at a port the system picks. The constructor loads
 * the identity into an SSL_CTX and listens. It also starts one thread that accepts a single client
 * and runs the server handshake, then fulfils a promise with the result. The test thread waits on
 * that promise through accepted() before it calls write, readLine or disconnect, because those use
 * the SSL object the thread created.
 */
#include "net/support/tls_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace plumo::net::support {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Listens on `address` (IPv4 or IPv6 text) at a port the system picks.
int listenOn(const std::string& address, int receiveBuffer, int& port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  // An address that parses as IPv4 makes an IPv4 socket; anything else must parse as IPv6 or the
  // constructor throws.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET, length = sizeof(sockaddr_in);
  } else {
    check(inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1, "address");
    v6->sin6_family = AF_INET6, length = sizeof(sockaddr_in6);
  }
  int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(fd >= 0, "socket");
  // Set on the listening socket before listen, so the accepted socket starts with the same small
  // buffer.
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  // The port in storage is still 0, so bind takes a free port; getsockname then reads back the one
  // chosen.
  check(::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0, "bind");
  check(::listen(fd, 4) == 0, "listen");
  check(::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) == 0, "getsockname");
  port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  return fd;
}

// Parses one PEM object with the given OpenSSL reader and throws when the text holds none.
template <class T, class Read>
T* fromPem(const std::string& text, Read read) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
  T* value = read(bio.get(), nullptr, nullptr, nullptr);
  check(value != nullptr, "PEM");
  return value;
}

}  // namespace

// The peer owns the SSL_CTX, the listening socket and, once accepted, the client socket and SSL
// object. The destructor releases them all.
TlsPeer::TlsPeer(PeerOptions options) : options_(std::move(options)) {
  ::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to the socket itself, and the client may be gone
  ctx_ = SSL_CTX_new(TLS_server_method());
  check(ctx_ != nullptr, "SSL_CTX_new");
  X509* cert = fromPem<X509>(options_.identity.certPem, PEM_read_bio_X509);
  EVP_PKEY* key = fromPem<EVP_PKEY>(options_.identity.keyPem, PEM_read_bio_PrivateKey);
  check(SSL_CTX_use_certificate(ctx_, cert) == 1 && SSL_CTX_use_PrivateKey(ctx_, key) == 1,
        "identity");
  X509_free(cert);
  EVP_PKEY_free(key);
  // Pins both the lowest and the highest version to 1.1, so the peer can only offer TLS 1.1.
  if (options_.tls11Only) {
    // OpenSSL 3 refuses TLS 1.1 at its default security level.
    SSL_CTX_set_security_level(ctx_, 0);
    SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, TLS1_1_VERSION);
  }
  listenFd_ = listenOn(options_.listenAddress, options_.receiveBuffer, port_);
  // With answers false no thread calls accept, so a connecting client waits in the backlog until
  // it gives up.
  if (options_.answers) acceptor_ = std::thread([this] { serveOne(); });
}

// Shutting the listening socket makes a blocked accept4 fail, so the thread ends, sets the promise
// to false and can be joined before anything it uses is freed.
TlsPeer::~TlsPeer() {
  ::shutdown(listenFd_, SHUT_RDWR);  // wakes a pending accept
  if (acceptor_.joinable()) acceptor_.join();
  if (ssl_) SSL_free(ssl_);
  if (clientFd_ >= 0) ::close(clientFd_);
  ::close(listenFd_);
  SSL_CTX_free(ctx_);
}

// Hosts containing a colon are IPv6 and get brackets: "::1" at port 4433 gives "[::1]:4433".
std::string TlsPeer::address(std::string_view host) const {
  const bool bracket = host.find(':') != std::string_view::npos;
  return (bracket ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
         std::to_string(port_);
}

void TlsPeer::serveOne() {
  clientFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  // A failed accept, including one woken by the destructor, still fulfils the promise, so
  // accepted() returns instead of blocking forever.
  if (clientFd_ < 0) return handshake_.set_value(false);
  timeval patience{20, 0};  // a test that goes wrong fails instead of hanging
  ::setsockopt(clientFd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(clientFd_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, clientFd_);
  // SSL_accept blocks until the client finishes or aborts its side of the handshake; its result is
  // what accepted() returns.
  handshake_.set_value(SSL_accept(ssl_) == 1);
}

// A shared future, so accepted() can be called more than once.
bool TlsPeer::accepted() {
  return handshakeDone_.get();
}

// SSL_write can write fewer bytes than asked, so it loops until every byte is out and throws on
// any failure.
void TlsPeer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    check(n > 0, "SSL_write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Bytes after the first line feed stay in pending_ for the next call. A closed stream, an error or
// the 20-second timeout gives "".
std::string TlsPeer::readLine() {
  for (;;) {
    if (auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    int n = SSL_read(ssl_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Sends the TLS close notice first, so the client sees an orderly end before the TCP shutdown.
void TlsPeer::disconnect() {
  SSL_shutdown(ssl_);
  ::shutdown(clientFd_, SHUT_RDWR);
}

}  // namespace plumo::net::support
