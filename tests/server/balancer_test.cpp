/*
 * Builds binary version-2 PROXY protocol headers byte by byte and checks both the header parser
 * and the way the server counts connections behind a trusted balancer. Each header is the 12-byte
 * signature, a version-and-command byte, an address-family byte, a 16-bit big-endian body length
 * and then the body. ProxyHeaderTest passes such bytes to proxyHeaderLength and parseProxyHeader
 * and compares the client endpoint they name. BalancerTest sends the headers through RawTlsClient,
 * or over a plain socket in closedAfter, to a server that trusts only 127.0.0.1.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/proxy_header.hpp"
#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

// The length must be given explicitly: the signature contains a NUL byte, and building the string
// from a plain C string would stop at it.
const std::string kSignature("\r\n\r\n\0\r\nQUIT\n", 12);

// Only the low 16 bits are kept, high byte first. For example, 9000 (0x2328) becomes the bytes
// 0x23, 0x28.
std::string bigEndian16(std::size_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// A version 2 header: `command` 0 (the balancer's own connection) or 1 (a client's), `family`
// 0x11 TCP over IPv4, 0x21 TCP over IPv6; `body` the address block and any extensions.
std::string header(int command, int family, const std::string& body) {
  // 0x20 | command puts version 2 in the high nibble and the command in the low one, so command 1
  // gives 0x21. This byte sits at index 12, right after the signature, which is why a later test
  // writes 0x11 there to declare version 1.
  return kSignature + static_cast<char>(0x20 | command) + static_cast<char>(family) +
         bigEndian16(body.size()) + body;
}

std::string ipv4Body(const char* source, std::uint16_t port) {
  in_addr from{};
  ::inet_pton(AF_INET, source, &from);
  const std::string to("\x7f\x00\x00\x01", 4);
  return std::string(reinterpret_cast<const char*>(&from), 4) + to + bigEndian16(port) +
         bigEndian16(9000);
}

std::string clientHeader(const char* source, std::uint16_t port = 40000) {
  return header(1, 0x11, ipv4Body(source, port));
}

// Builds a 36-byte body: the 16 source address bytes, a destination of 16 zero bytes, and then the
// two ports.
std::string ipv6Body(const char* source, std::uint16_t port) {
  in6_addr from{};
  ::inet_pton(AF_INET6, source, &from);
  return std::string(reinterpret_cast<const char*>(&from), 16) + std::string(16, '\0') +
         bigEndian16(port) + bigEndian16(9000);
}

// A header counts as valid only when proxyHeaderLength finds a complete header exactly as long as
// the given bytes. Truncated input, and input with bytes left over, return nullopt before
// parseProxyHeader is called.
std::optional<ProxyHeader> parse(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto length = proxyHeaderLength({data, bytes.size()});
  if (!length || *length != bytes.size()) return std::nullopt;
  return parseProxyHeader({data, bytes.size()});
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  bool valid;
  std::string client;  // "address:port"; empty when the header names none
};

TEST(ProxyHeaderTest, NamesTheClientOrNoneOrIsRefused) {
  std::string badSignature = clientHeader("203.0.113.7");
  // Index 11 is the last byte of the signature.
  badSignature[11] = 'X';
  std::string version1 = clientHeader("203.0.113.7");
  version1[12] = 0x11;
  const HeaderCase cases[] = {
      {"IPv4 client", clientHeader("203.0.113.7", 5555), true, "203.0.113.7:5555"},
      {"IPv6 client", header(1, 0x21, ipv6Body("2001:db8::1", 443)), true, "[2001:db8::1]:443"},
      {"extensions after the addresses", header(1, 0x11, ipv4Body("198.51.100.2", 1) + "\x04xyz"),
       true, "198.51.100.2:1"},
      {"the balancer's health check", header(0, 0x00, ""), true, ""},
      {"an address family without TCP", header(1, 0x31, std::string(216, 'a')), true, ""},
      {"a wrong signature", badSignature, false, ""},
      {"version 1 in the binary form", version1, false, ""},
      {"an unknown command", header(2, 0x11, ipv4Body("203.0.113.7", 1)), false, ""},
      {"addresses cut short", header(1, 0x11, std::string(8, 'a')), false, ""},
      {"IPv6 addresses cut short", header(1, 0x21, std::string(20, 'a')), false, ""},
      {"longer than any balancer sends", header(1, 0x11, std::string(4000, 'a')), false, ""},
      {"the text form", "PROXY TCP4 203.0.113.7 127.0.0.1 5555 9000\r\n", false, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse(c.bytes);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    std::string client;
    // The endpoint is formatted as address:port, with IPv6 addresses in brackets, for example
    // "[2001:db8::1]:443". A header that names no client leaves the string empty.
    if (parsed->client) {
      const auto& endpoint = *parsed->client;
      const std::string address = endpoint.address().to_string();
      client = (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" +
               std::to_string(endpoint.port());
    }
    EXPECT_EQ(client, c.client);
  }
}

// Connects from `source`, writes `bytes` and reports whether the server then closes the
// connection (within a bounded wait; a TLS alert may come first).
bool closedAfter(std::uint16_t port, const char* source, const std::string& bytes) {
  // Returns false if bind, connect or the full send fails. The 10-second receive timeout makes
  // recv fail with a timeout, so a server that keeps the connection open also gives false.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval limit{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool closed = false;
  // Binding to the source address before connecting makes the server see that loopback address as
  // the peer. MSG_NOSIGNAL turns a write to an already-closed connection into an error instead of
  // a SIGPIPE.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    char reply[256];
    ssize_t got = 0;
    // Any TLS alert or other bytes are read and dropped. Only an orderly close (recv returning 0)
    // or a reset counts as closed.
    while ((got = ::recv(fd, reply, sizeof reply, 0)) > 0) {
    }
    closed = got == 0 || errno == ECONNRESET;
  }
  ::close(fd);
  return closed;
}

// Because the login is new, "auth" registers it, and this returns true once register_ok arrives.
bool registers(RawTlsClient& client, const std::string& login) {
  client.write(frame(Message{.Type = "auth", .Login = login, .Password = "пароль"}));
  return contains(client.readUntil("register_ok"), "register_ok");
}

// Behind a trusted balancer the limits per address count the clients its headers name, and
// what comes without a header (or a header of the balancer's own) counts as the balancer's;
// anyone else's header is not believed.
TEST(BalancerTest, LimitsPerAddressApplyToTheClientsTheBalancerNames) {
  TestServer server{ServerConfig{.maxConnectionsPerAddress = 1, .balancers = {"127.0.0.1"}}};
  const auto port = portOf(server.address());

  RawTlsClient first(port, 0, "127.0.0.1", clientHeader("203.0.113.7"));
  EXPECT_TRUE(registers(first, "anna"));
  RawTlsClient second(port, 0, "127.0.0.1", clientHeader("203.0.113.8"));
  EXPECT_TRUE(registers(second, "boris"));
  // This names the same client address with a different port and is refused, so the limit counts
  // addresses and ignores ports.
  RawTlsClient again(port, 0, "127.0.0.1", clientHeader("203.0.113.7", 40001));
  EXPECT_TRUE(contains(again.readToEnd(), "\"too_many_connections\""));

  // A connection without a header counts against the balancer's own address, which is still free
  // at this point.
  RawTlsClient balancerItself(port);
  EXPECT_TRUE(registers(balancerItself, "vera"));
  // Command 0 names no client, so this connection also counts as the balancer's own. That address
  // is now held by balancerItself, so the connection is refused.
  RawTlsClient healthCheck(port, 0, "127.0.0.1", header(0, 0x00, ""));
  EXPECT_TRUE(contains(healthCheck.readToEnd(), "\"too_many_connections\""));
  std::string version1 = clientHeader("203.0.113.9");
  version1[12] = 0x11;
  EXPECT_TRUE(closedAfter(port, "127.0.0.1", version1));

  // An untrusted peer sending even a well-formed header is closed.
  EXPECT_TRUE(closedAfter(port, "127.0.0.2", clientHeader("203.0.113.9")))
      << "a header from anyone else is not a header";
  // The same untrusted address is served when it sends no header, which shows it was the header
  // that caused the close before.
  RawTlsClient direct(port, 0, "127.0.0.2");
  EXPECT_TRUE(registers(direct, "gleb"));
}

}  // namespace
}  // namespace plumo::server::testing
