// Opening the stream: TCP connect and TLS handshake under one time limit, on the dialling
// thread, before the connection's I/O thread starts.
#include <asio/steady_timer.hpp>

#include "net/conn.hpp"

namespace plumo::net {

ErrorText Conn::connect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                        std::chrono::milliseconds limit) {
  ErrorText result;
  bool finished = false, timedOut = false;
  asio::steady_timer timer(io_, limit);
  timer.async_wait([&](const asio::error_code& error) {
    if (error || finished) return;
    timedOut = true;
    closeSocket();
  });
  stream_->asyncConnect(endpoint, serverName, [&](ErrorText error) {
    finished = true;
    result = std::move(error);
    timer.cancel();
  });
  io_.run();
  io_.restart();
  if (timedOut) return asio::error_code(asio::error::timed_out).message();
  return result;
}

}  // namespace plumo::net
