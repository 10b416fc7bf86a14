#include "app/model.hpp"
#include "platform/log.hpp"
#include "text/quote.hpp"

namespace plumo {

namespace {

// At most a full inbound queue's worth, so that keys typed during a burst wait for no more.
constexpr std::size_t kQueuedBatch = 64;

protocol::Message disconnectedMessage() {
  protocol::Message msg;
  msg.Type = "disconnected";
  return msg;
}

}  // namespace

Cmd Model::waitForServer(std::shared_ptr<Connection> c) const {
  return Cmd::run([c = std::move(c)]() -> Event {
    if (!c) return serverMsg{disconnectedMessage(), nullptr};
    std::optional<protocol::Message> msg = c->next();
    if (!msg) return serverMsg{disconnectedMessage(), c};
    serverMsg event{std::move(*msg), c};
    while (event.more.size() < kQueuedBatch) {
      std::optional<protocol::Message> queued = c->nextWithin(std::chrono::milliseconds(0));
      if (!queued) break;
      event.more.push_back(std::move(*queued));
    }
    return event;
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
  std::vector<Cmd> cmds{handleServer(event.msg)};
  // The messages queued behind it, for as long as the connection they came from is in use.
  for (const protocol::Message& next : event.more) {
    if (conn != event.source) break;
    logf("[client] serverMsg type={}", text::quote(next.Type));
    cmds.push_back(handleServer(next));
  }
  cmds.push_back(takeAlerts());
  Cmd handled = Cmd::batch(std::move(cmds));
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
