#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <vector>

namespace plumo::server {

// Reads the PROXY header with which a trusted load balancer opens a connection, within a time
// limit, and hands the connection on with the client it names (the balancer itself for its own
// connections). A connection that starts otherwise is handed on untouched as the balancer's
// own, so that instances can trust a balancer before it starts sending headers; one whose
// header is malformed is closed, and so is one that closes before its first byte (a health
// check), without a word in the log.
class ProxyHeaderReader final : public std::enable_shared_from_this<ProxyHeaderReader> {
 public:
  using Admit = std::function<void(asio::ip::tcp::socket, asio::ip::tcp::endpoint client)>;

  ProxyHeaderReader(asio::ip::tcp::socket socket, asio::ip::tcp::endpoint balancer);

  void start(Admit admit);
  // Closes the connection before its header has come.
  void cancel();

 private:
  void awaitFirstBytes();
  void lookAtFirstBytes();
  void readHeader();
  void readRest(std::size_t length);
  void finish(asio::ip::tcp::endpoint client);
  void drop(const char* why);

  asio::ip::tcp::socket socket_;
  asio::ip::tcp::endpoint balancer_;
  asio::steady_timer deadline_;
  asio::steady_timer pause_;
  std::vector<unsigned char> header_;
  Admit admit_;
};

}  // namespace plumo::server
