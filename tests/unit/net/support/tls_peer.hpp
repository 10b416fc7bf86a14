#pragma once

#include <openssl/ssl.h>

#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "net/support/test_pki.hpp"

namespace plumo::net::support {

struct PeerOptions {
  KeyPair identity;
  std::string listenAddress = "127.0.0.1";
  bool tls11Only = false;  // an old server that cannot speak TLS 1.2
  bool answers = true;     // false: the listener never accepts, so no handshake ever happens
  int receiveBuffer = 0;   // bytes; 0 keeps the system's default
};

// A TLS server on a free loopback port that serves one client with blocking OpenSSL calls:
// the test drives it from its own thread.
class TlsPeer {
 public:
  explicit TlsPeer(PeerOptions options);
  ~TlsPeer();
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  int port() const { return port_; }
  // "host:port" for a client, with the host as given.
  std::string address(std::string_view host) const;

  // Waits for the client and the server side of the handshake; false when it failed.
  bool accepted();
  void write(std::string_view bytes);
  // The next line the client sent, without its line feed ("" when the client is gone).
  std::string readLine();
  // Ends the TLS session and the TCP connection.
  void disconnect();

 private:
  void serveOne();

  PeerOptions options_;
  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  int clientFd_ = -1;
  SSL* ssl_ = nullptr;
  std::string pending_;
  std::promise<bool> handshake_;
  std::shared_future<bool> handshakeDone_ = handshake_.get_future().share();
  std::thread acceptor_;
};

}  // namespace plumo::net::support
