/*
 * Lets the model call its connection through a pointer that may be empty: with no connection, Send
 * reports no failure, Close does nothing and Alive is false.
 */
#include "app/connection.hpp"

namespace plumo {

std::optional<std::string> Send(const std::shared_ptr<Connection>& conn,
                                const protocol::Message& msg) {
  if (!conn) return std::nullopt;
  return conn->send(msg);
}

void sendIgnoringFailure(const std::shared_ptr<Connection>& conn, const protocol::Message& msg) {
  // The void cast drops the failure text that Send marks as not to be discarded.
  static_cast<void>(Send(conn, msg));
}

void Close(const std::shared_ptr<Connection>& conn) {
  if (conn) conn->close();
}

bool Alive(const std::shared_ptr<Connection>& conn) {
  return conn && conn->alive();
}

}  // namespace plumo
