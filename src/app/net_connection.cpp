/*
 * Wraps a shared net::Conn behind the Connection interface, each method forwarding to the net
 * layer. netDialer hands out a Dialer that dials an address and returns either the wrapped
 * connection or the dial's error with a null connection.
 */
#include "app/net_connection.hpp"

#include "net/conn.hpp"

namespace plumo {

namespace {

class NetConnection final : public Connection {
 public:
  explicit NetConnection(std::shared_ptr<net::Conn> conn) : conn_(std::move(conn)) {}

  std::optional<std::string> send(const protocol::Message& msg) override {
    return net::Send(conn_, msg);
  }
  // The result of net::Close is discarded.
  void close() override { (void)net::Close(conn_); }
  bool alive() override { return net::Alive(conn_); }
  std::optional<protocol::Message> next() override { return conn_->next(); }
  std::optional<protocol::Message> nextWithin(std::chrono::milliseconds limit) override {
    return conn_->nextWithin(limit);
  }

 private:
  std::shared_ptr<net::Conn> conn_;
};

}  // namespace

Dialer netDialer() {
  return [](std::string_view addr) {
    net::Dialed dialed = net::Dial(addr);
    if (dialed.error) return DialResult{nullptr, dialed.error};
    return DialResult{std::make_shared<NetConnection>(std::move(dialed.conn)), std::nullopt};
  };
}

}  // namespace plumo
