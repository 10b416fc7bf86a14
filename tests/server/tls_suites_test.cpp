#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

// True when a TLS 1.2 handshake offering only `suites` succeeds (certificates not checked: only
// the server's choice of suite is under test).
bool handshakeTls12(std::uint16_t port, const char* suites) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval limit{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool agreed = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, suites);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    agreed = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
  }
  ::close(fd);
  return agreed;
}

struct SuiteCase {
  const char* suites;
  bool agreed;
};

TEST(TlsSuitesTest, TlsOnePointTwoAgreesOnlyOnForwardSecretAuthenticatedEncryption) {
  const SuiteCase cases[] = {
      {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
      {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
      {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
      {"ECDHE-ECDSA-AES128-SHA", false},     // CBC with SHA-1
      {"ECDHE-ECDSA-AES256-SHA384", false},  // CBC
      {"AES128-GCM-SHA256", false},          // no forward secrecy
      {"AES128-SHA:AES256-SHA:DES-CBC3-SHA", false},
  };
  TestServer server;
  for (const SuiteCase& c : cases) {
    EXPECT_EQ(handshakeTls12(portOf(server.address()), c.suites), c.agreed) << c.suites;
  }
  // TLS 1.3, as the client speaks it, is unchanged.
  ScriptedClient client(server.address());
  client.signUp("anna");
}

}  // namespace
}  // namespace plumo::server::testing
