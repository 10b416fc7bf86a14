#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net/conn.hpp"
#include "net/dev_certificates.hpp"
#include "net/support/test_pki.hpp"
#include "net/support/tls_peer.hpp"
#include "protocol/encoder.hpp"

namespace plumo::net {
namespace {

using support::TlsPeer;

std::string readFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build's own CA is built into the client, and the localhost certificate it made for the
// reference server is valid for every way of writing the loopback address.
TEST(BuiltInRoot, TrustsTheDevelopmentServerCertificate) {
  if (!dev::kCaIsBuiltIn) GTEST_SKIP() << "this build trusts another root (PLUMO_ROOT_CA_PEM)";
  const support::KeyPair identity{readFile(dev::kServerCert), readFile(dev::kServerKey)};
  for (std::string host : {"localhost", "127.0.0.1", "::1"}) {
    TlsPeer peer({.identity = identity, .listenAddress = host == "::1" ? "::1" : "127.0.0.1"});
    Dialed dialed = Dial(peer.address(host));
    ASSERT_TRUE(dialed.conn) << host << ": " << dialed.error.value_or("");
    ASSERT_TRUE(peer.accepted());
    peer.write("{\"type\":\"ping\"}");
    EXPECT_EQ(dialed.conn->nextWithin(std::chrono::seconds(5)), protocol::Message{.Type = "ping"});
  }
}

TEST(BuiltInRoot, IsTheOnlyTrustedRoot) {
  support::TestCa otherCa;
  TlsPeer peer({.identity = otherCa.issue("DNS:localhost")});
  Dialed dialed = Dial(peer.address("localhost"));
  EXPECT_FALSE(dialed.conn);
  EXPECT_NE(dialed.error.value_or("").find("certificate verify failed"), std::string::npos);
}

}  // namespace
}  // namespace plumo::net
