/*
 * Runs the client's TLS checks against servers started outside the test binary. Their CA is in
 * PLUMO_TEST_CA, and their ports are in PLUMO_TEST_PEERS under case names such as good, foreign or
 * tls11. The fixture reads both before each test, and dial joins a host with the port of the named
 * case. The expected refusal texts match those in the socket tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "net/conn.hpp"
#include "protocol/message.hpp"

namespace plumo::net {
namespace {

// The servers scripts/tls-test-peers started for this run, by case.
std::map<std::string, std::string> peerPorts() {
  // Entries are separated by whitespace and have the form name=port. "good=50001 tls11=50002" maps
  // good to "50001", and entries without '=' are skipped. An unset variable gives an empty map.
  std::map<std::string, std::string> ports;
  const char* list = std::getenv("PLUMO_TEST_PEERS");
  std::istringstream in(list ? list : "");
  for (std::string entry; in >> entry;) {
    auto eq = entry.find('=');
    if (eq != std::string::npos) ports[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return ports;
}

class Schannel : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pem = std::getenv("PLUMO_TEST_CA");
    // A missing CA stops the test here, before any dial is tried.
    ASSERT_TRUE(pem) << "run through scripts/tls-test-peers";
    ca = pem;
    ports = peerPorts();
  }

  Dialed dial(const std::string& peer, const std::string& host) {
    // ports.at throws for a case name that was never started, which fails the test instead of
    // dialing a wrong port.
    return dialTrusting(host + ":" + ports.at(peer), ca);
  }

  std::string ca;
  std::map<std::string, std::string> ports;
};

TEST_F(Schannel, TheTrustedRootsServerIsReachedByNameAndByAddress) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    Dialed dialed = dial("good", host);
    ASSERT_TRUE(dialed.conn) << host << ": " << dialed.error.value_or("");
    protocol::Message hello;
    hello.Type = "ping";
    // Send and Close return no error text on success; the message content is not checked on the
    // server side.
    EXPECT_EQ(Send(dialed.conn, hello), std::nullopt) << host;
    EXPECT_EQ(Close(dialed.conn), std::nullopt);
  }
}

// The same reasons, in the same words, as the OpenSSL build gives.
TEST_F(Schannel, RefusesWhatTheOtherBuildRefuses) {
  struct Case {
    const char* peer;
    const char* host;
    const char* errorHas;  // nullptr: any reason
  };
  const Case cases[] = {
      {"foreign", "localhost", "unable to get local issuer certificate"},
      {"othername", "localhost", "hostname mismatch"},
      {"dnsonly", "127.0.0.1", "IP address mismatch"},
      {"expired", "localhost", "certificate has expired"},
      // Windows names the version refusal; wine's Schannel reports an internal error.
      {"tls11", "localhost", nullptr},
  };
  // An ASSERT inside the loop stops the remaining cases too, when a dial is refused without any
  // error text.
  for (const Case& c : cases) {
    Dialed dialed = dial(c.peer, c.host);
    EXPECT_FALSE(dialed.conn) << c.peer;
    ASSERT_TRUE(dialed.error) << c.peer;
    // The tls11 case has no fixed wording, so the refusal alone passes.
    if (!c.errorHas) continue;
    EXPECT_NE(dialed.error->find(c.errorHas), std::string::npos) << c.peer << ": " << *dialed.error;
  }
}

TEST_F(Schannel, ARootThatIsNoCertificateIsSaidSo) {
  EXPECT_EQ(dialTrusting("localhost:" + ports.at("good"), "not a certificate").error,
            "не удалось загрузить CA");
}

}  // namespace
}  // namespace plumo::net
