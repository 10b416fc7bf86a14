#pragma once

#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <optional>
#include <span>

namespace plumo::server {

// The binary PROXY protocol header (version 2) that a load balancer passing TCP through puts
// before the client's first byte, naming the client it accepted.
inline constexpr std::size_t kProxyHeaderStartBytes = 16;

// Whether `start`, the first bytes of a connection, may begin a header: no TLS session begins
// so.
bool mayStartProxyHeader(std::span<const unsigned char> start);

// The whole header's length, read off its first kProxyHeaderStartBytes; nothing when they do
// not start a version 2 header, or announce more than any balancer sends.
std::optional<std::size_t> proxyHeaderLength(std::span<const unsigned char> start);

struct ProxyHeader {
  // The client the balancer accepted; empty when the header names none: the balancer's own
  // connections (health checks) and addresses other than TCP over IPv4 or IPv6.
  std::optional<asio::ip::tcp::endpoint> client;
};

// Reads a complete header (proxyHeaderLength bytes); nothing when it is malformed.
std::optional<ProxyHeader> parseProxyHeader(std::span<const unsigned char> header);

}  // namespace plumo::server
