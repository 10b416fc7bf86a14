#include "app/model.hpp"
#include "platform/log.hpp"
#include "text/quote.hpp"

namespace plumo {

namespace {

protocol::Message disconnectedMessage() {
  protocol::Message msg;
  msg.Type = "disconnected";
  return msg;
}

}  // namespace

Cmd Model::waitForServer(std::shared_ptr<Connection> c) const {
  return Cmd::run([c = std::move(c)]() -> Event {
    if (!c) return serverMsg{disconnectedMessage(), nullptr};
    if (std::optional<protocol::Message> msg = c->next()) return serverMsg{std::move(*msg), c};
    return serverMsg{disconnectedMessage(), c};
  });
}

// The end of a connection that has since been replaced (a re-login, or leaving and logging
// in again) says nothing about the current one. A replaced connection's wait arms no new
// one: the current connection got its own when it was opened, and a second wait on it would
// split its messages between two readers.
Cmd Model::onServerMessage(const serverMsg& event) {
  const bool fromCurrent = event.source == conn;
  if (event.msg.Type == "disconnected" && !fromCurrent) {
    logf("[client] disconnected of a replaced connection ignored");
    return Cmd();
  }
  logf("[client] serverMsg type={}", text::quote(event.msg.Type));
  const std::shared_ptr<Connection> before = conn;
  const bool wasReconnecting = reconnecting;
  Cmd handled = handleServer(event.msg);
  // Only the start of a reconnection arms the first tick; each tick arms the next, so a
  // second chain would run the countdown twice as fast.
  if (reconnecting && !wasReconnecting && !conn) {
    return Cmd::batch({std::move(handled), scheduleReconnectTick()});
  }
  const bool needsWait = fromCurrent || conn != before;
  if (needsWait && Alive(conn)) return Cmd::batch({std::move(handled), waitForServer(conn)});
  return handled;
}

}  // namespace plumo
