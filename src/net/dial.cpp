#include <fmt/format.h>

#include <exception>

#include "net/address.hpp"
#include "net/conn.hpp"
#include "net/root_ca.hpp"
#include "text/quote.hpp"
#include "text/sanitize.hpp"

namespace plumo::net {

namespace {

using asio::ip::tcp;

constexpr auto kDialLimit = std::chrono::seconds(5);

Dialed failure(std::string text) {
  return Dialed{nullptr, std::move(text)};
}

// The endpoint to dial: an IP address as written, or a name resolved by the system (IPv4
// preferred). A failure's text is final.
std::variant<tcp::endpoint, std::string> chooseEndpoint(const HostPort& hp) {
  asio::io_context io;
  tcp::resolver resolver(io);
  asio::error_code error;
  if (isIpAddress(hp.host)) {
    // Only the port is looked up (it may be a service name); the host is used as it is.
    auto results = resolver.resolve(hp.host, hp.port, tcp::resolver::numeric_host, error);
    if (error || results.empty()) return error ? error.message() : std::string("нет адреса");
    return results.begin()->endpoint();
  }
  auto results = resolver.resolve(hp.host, hp.port, tcp::resolver::flags{}, error);
  if (!error && results.empty()) error = asio::error::host_not_found;
  if (error) return fmt::format("не удалось разрешить хост {}: {}", hp.host, error.message());
  std::vector<asio::ip::address> addresses;
  for (const auto& entry : results) addresses.push_back(entry.endpoint().address());
  return tcp::endpoint(pickDialAddress(addresses), results.begin()->endpoint().port());
}

}  // namespace

Dialed dialTrusting(std::string_view rawAddr, std::string_view caPem) {
  const std::string addr = text::sanitize(rawAddr);
  try {
    std::shared_ptr<Conn> conn(new Conn());
    if (!conn->trust(caPem)) return failure("не удалось загрузить CA");
    auto split = splitHostPort(addr);
    if (auto* why = std::get_if<std::string>(&split)) {
      return failure(fmt::format("неверный адрес {}: {}", text::quote(addr), *why));
    }
    const HostPort& hp = std::get<HostPort>(split);
    auto endpoint = chooseEndpoint(hp);
    if (auto* why = std::get_if<std::string>(&endpoint)) return failure(*why);

    if (auto error = conn->connect(std::get<tcp::endpoint>(endpoint), hp.host, kDialLimit)) {
      return failure(*error);
    }
    conn->start();
    return Dialed{conn, std::nullopt};
  } catch (const std::exception& e) {  // resources the platform refused (context, thread)
    return failure(e.what());
  }
}

Dialed Dial(std::string_view addr) {
  return dialTrusting(addr, rootCaPem());
}

}  // namespace plumo::net
