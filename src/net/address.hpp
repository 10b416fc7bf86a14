#pragma once

#include <asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plumo::net {

struct HostPort {
  std::string host;  // without the brackets of an IPv6 address
  std::string port;
};

// Splits "host:port", "[ipv6]:port" into its parts, or says why it cannot (no port, too many
// colons, unbalanced brackets).
std::variant<HostPort, std::string> splitHostPort(std::string_view addr);

// True for the text of an IPv4 or IPv6 address (no name lookup).
bool isIpAddress(const std::string& host);

// The address to dial among a host name's addresses: the first IPv4 one (an IPv4-mapped IPv6
// address counts, as IPv4), else the first. `addresses` is not empty.
asio::ip::address pickDialAddress(const std::vector<asio::ip::address>& addresses);

}  // namespace plumo::net
