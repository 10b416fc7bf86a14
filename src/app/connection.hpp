#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/message.hpp"

namespace plumo {

// The model's view of one connection to the chat server. The real one wraps a TLS
// connection; tests put a scripted one in its place.
class Connection {
 public:
  virtual ~Connection() = default;

  // Writes one message; the text of the failure, or nothing.
  virtual std::optional<std::string> send(const protocol::Message& msg) = 0;
  // Ends the connection; the reader then ends and next() reports the end.
  virtual void close() = 0;
  // True until the client has closed the connection.
  virtual bool alive() = 0;
  // The next message from the server, waiting as long as it takes; nothing once the
  // connection has ended.
  virtual std::optional<protocol::Message> next() = 0;
  // The same, giving up (with nothing) after `limit`.
  virtual std::optional<protocol::Message> nextWithin(std::chrono::milliseconds limit) = 0;
};

// The outcome of opening a connection: the connection, or the text of the failure.
struct DialResult {
  std::shared_ptr<Connection> conn;  // empty exactly when `error` is set
  std::optional<std::string> error;
};

// Opens a connection to "host:port" on the caller's thread.
using Dialer = std::function<DialResult(std::string_view addr)>;

// The model's calls on its connection; each accepts no connection.
[[nodiscard]] std::optional<std::string> Send(const std::shared_ptr<Connection>& conn,
                                              const protocol::Message& msg);
// Send for a request whose failed write needs no answer of its own: a connection that cannot
// be written to is lost, and the reader reports its end as "disconnected", which the model
// answers (reconnection or the menu).
void sendIgnoringFailure(const std::shared_ptr<Connection>& conn, const protocol::Message& msg);
void Close(const std::shared_ptr<Connection>& conn);
bool Alive(const std::shared_ptr<Connection>& conn);

}  // namespace plumo
