/*
 * Parses dial addresses and picks among resolved IPs. splitHostPort takes the last colon as the
 * port separator. A leading '[' makes the host the bracketed text, which must be followed directly
 * by that colon, and any other bracket is refused. Errors come back as text prefixed with the
 * address. isIpAddress asks asio to parse the text, and pickDialAddress prefers IPv4, turning a
 * v4-mapped v6 address into plain IPv4.
 */
#include "net/address.hpp"

namespace plumo::net {

namespace {

constexpr std::string_view kMissingPort = "в адресе нет порта";
constexpr std::string_view kTooManyColons = "в адресе слишком много двоеточий";

std::string addressError(std::string_view addr, std::string_view why) {
  return "адрес " + std::string(addr) + ": " + std::string(why);
}

}  // namespace

std::variant<HostPort, std::string> splitHostPort(std::string_view addr) {
  // The last colon is the port separator: in "[::1]:80" it is the one at index 5, although the
  // host holds colons too.
  const std::size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos) return addressError(addr, kMissingPort);

  std::string_view host;
  std::size_t hostStart = 0, hostEnd = 0;  // where brackets may not occur any more
  // addr is not empty here, since a colon was found, so front() is valid.
  if (addr.front() == '[') {
    const std::size_t close = addr.find(']');
    if (close == std::string_view::npos) return addressError(addr, "в адресе нет ']'");
    if (close + 1 == addr.size()) return addressError(addr, kMissingPort);
    // The colon found must follow ']' directly: "[::1]x:80" has 'x' there and reads as no port,
    // while "[::1]::80" has ':' there with a later last colon and reads as too many colons.
    if (close + 1 != colon) {
      return addressError(addr, addr[close + 1] == ':' ? kTooManyColons : kMissingPort);
    }
    host = addr.substr(1, close - 1);
    // '[' is searched from 1 and ']' from just past the closing bracket, so the pair itself never
    // counts as extra.
    hostStart = 1, hostEnd = close + 1;
  } else {
    host = addr.substr(0, colon);
    // A bare IPv6 address such as "::1:80" keeps colons in its host and is refused; it has to be
    // bracketed.
    if (host.find(':') != std::string_view::npos) return addressError(addr, kTooManyColons);
  }
  if (addr.find('[', hostStart) != std::string_view::npos) {
    return addressError(addr, "лишняя '[' в адресе");
  }
  if (addr.find(']', hostEnd) != std::string_view::npos) {
    return addressError(addr, "лишняя ']' в адресе");
  }
  // The port is everything after the last colon and may be empty: "host:" gives an empty port.
  return HostPort{std::string(host), std::string(addr.substr(colon + 1))};
}

bool isIpAddress(const std::string& host) {
  asio::error_code notAnAddress;
  asio::ip::make_address(host, notAnAddress);
  return !notAnAddress;
}

asio::ip::address pickDialAddress(const std::vector<asio::ip::address>& addresses) {
  for (const auto& address : addresses) {
    if (address.is_v4()) return address;
    if (address.to_v6().is_v4_mapped()) {
      return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
  }
  // With no IPv4 among them, the first address is used, which needs a non-empty list.
  return addresses.front();
}

}  // namespace plumo::net
