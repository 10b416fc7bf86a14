/*
 * Recognizes and parses the binary PROXY version 2 header. mayStartProxyHeader tests a prefix of
 * any length against the fixed signature, proxyHeaderLength reads the declared size from the 16
 * fixed bytes, and parseProxyHeader checks a buffer of exactly that size and takes the client's
 * source endpoint from its address block. The header reader calls them in that order.
 */
#include "io/proxy_header.hpp"

#include <algorithm>
#include <array>

namespace plumo::server {

namespace {

// The fixed signature that every version 2 header opens with; it is compared byte for byte as it
// stands.
constexpr std::array<unsigned char, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                      0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr unsigned char kVersion2 = 0x20;
constexpr unsigned char kCommandLocal = 0x00;
constexpr unsigned char kCommandProxy = 0x01;
constexpr unsigned char kTcpOverIpv4 = 0x11;
constexpr unsigned char kTcpOverIpv6 = 0x21;
// Addresses and ports, and room for the extensions a balancer may add (TLVs, ignored here).
constexpr std::size_t kMaxBodyBytes = 1024;

// Network byte order: the first byte is the high one.
std::uint16_t bigEndian16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

template <std::size_t N>
std::array<unsigned char, N> take(const unsigned char* bytes) {
  std::array<unsigned char, N> out{};
  std::copy_n(bytes, N, out.begin());
  return out;
}

// The source endpoint of an address block: source address, destination address, source port,
// destination port.
std::optional<asio::ip::tcp::endpoint> sourceOf(unsigned char family,
                                                std::span<const unsigned char> body) {
  // IPv4 block: two 4-byte addresses, then two 2-byte ports, 12 bytes in all; the source port sits
  // at offset 8.
  if (family == kTcpOverIpv4) {
    if (body.size() < 12) return std::nullopt;
    return asio::ip::tcp::endpoint(asio::ip::address_v4(take<4>(body.data())),
                                   bigEndian16(body.data() + 8));
  }
  // Only the two TCP families reach here, so this is IPv6: two 16-byte addresses and two ports
  // make 36 bytes, with the source port at offset 32.
  if (body.size() < 36) return std::nullopt;
  return asio::ip::tcp::endpoint(asio::ip::address_v6(take<16>(body.data())),
                                 bigEndian16(body.data() + 32));
}

}  // namespace

bool mayStartProxyHeader(std::span<const unsigned char> start) {
  // Compares only as many bytes as have arrived, so a short prefix that matches so far still
  // counts, and an empty span yields true.
  const std::size_t compared = std::min(start.size(), kSignature.size());
  return std::equal(start.begin(), start.begin() + compared, kSignature.begin());
}

std::optional<std::size_t> proxyHeaderLength(std::span<const unsigned char> start) {
  if (start.size() < kProxyHeaderStartBytes) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) return std::nullopt;
  // Byte 12 carries the version in its high nibble and the command in its low one.
  if ((start[12] & 0xF0) != kVersion2) return std::nullopt;
  // Bytes 14 and 15 give the body length; for example, 12 for an IPv4 block makes a 28-byte
  // header.
  const std::size_t body = bigEndian16(start.data() + 14);
  if (body > kMaxBodyBytes) return std::nullopt;
  return kProxyHeaderStartBytes + body;
}

std::optional<ProxyHeader> parseProxyHeader(std::span<const unsigned char> header) {
  const auto length = proxyHeaderLength(header);
  if (!length || header.size() != *length) return std::nullopt;
  const unsigned char command = header[12] & 0x0F;
  const unsigned char family = header[13];
  const auto body = header.subspan(kProxyHeaderStartBytes);
  // LOCAL command: the balancer's own connection, which names no client.
  if (command == kCommandLocal) return ProxyHeader{};
  if (command != kCommandProxy) return std::nullopt;
  // A PROXY command over a family other than TCP over IPv4 or IPv6 is accepted, but it yields no
  // client and its body is not read.
  if (family != kTcpOverIpv4 && family != kTcpOverIpv6) return ProxyHeader{};
  const auto client = sourceOf(family, body);
  if (!client) return std::nullopt;
  return ProxyHeader{client};
}

}  // namespace plumo::server
