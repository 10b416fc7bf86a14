/*
 * Hands each event arriving from the bus to this instance's own clients. deliver() drops events
 * addressed to another instance and dispatches the rest by kind. Events carry only ids and short
 * names, so the handlers read message texts and room names back from the store, and most of them
 * first check that someone here would hear, so that instances with no audience skip the database
 * reads. Probe, alive and takeover events carry a login handoff between instances: a probe pings
 * the older session, its pong publishes alive back to the asker, and takeover closes the older
 * session.
 */
#include <fmt/format.h>

#include <algorithm>

#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "protocol/notices.hpp"
#include "text/quote.hpp"

namespace plumo::server {

using protocol::Message;
using Kind = ClusterEvent::Kind;
namespace notices = protocol::notices;

void ChatService::deliver(const ClusterEvent& event) {
  // A `to` of 0 addresses every instance. For example, a probe with `to` 3 is handled only on
  // instance 3, and instance 2 ignores it.
  if (event.to != 0 && event.to != bus_->instance()) return;
  switch (event.kind) {
    case Kind::roomMessage:
      return deliverRoomMessage(event);
    case Kind::directMessage:
      return deliverDirectMessage(event);
    case Kind::typing:
      return deliverTyping(event);
    case Kind::members:
      // The presence check comes before the store read, so an instance with nobody in the room
      // does not query the database.
      if (presentIn(event.room).empty()) return;
      if (const auto room = store_->roomById(event.room)) {
        sendAll(presentIn(room->id), membersMessage(*room));
      }
      return;
    case Kind::kicked:
      return deliverKick(event);
    case Kind::renamed:
    case Kind::closed:
    case Kind::opened:
    case Kind::passwordSet:
    case Kind::passwordCleared:
      return deliverRoomChange(event);
    case Kind::deleted:
      return deliverDeletion(event);
    case Kind::probe:
      return answerProbe(event);
    case Kind::alive:
      return settleRemoteProbe(event.user, true);
    case Kind::takeover:
      return yieldSession(event);
  }
}

void ChatService::deliverRoomMessage(const ClusterEvent& event) {
  std::vector<ClientPtr> audience = presentIn(event.room);
  // Those who entered after the message was stored had it in their history.
  std::erase_if(audience,
                [&](const ClientPtr& client) { return client->seenUpTo >= event.message; });
  if (audience.empty()) return;
  const auto room = store_->roomById(event.room);
  auto stored = store_->messageById(event.message);
  // If the room was deleted or the message is missing, nobody is told.
  if (!room || !stored) return;
  sendAll(audience, Message{.Type = "room_msg",
                            .From = std::move(stored->from),
                            .Display = std::move(stored->display),
                            .Room = room->name,
                            .Text = std::move(stored->text),
                            .Time = std::move(stored->time),
                            .MsgID = stored->id});
}

void ChatService::deliverDirectMessage(const ClusterEvent& event) {
  // Author and addressee may both be on this instance, only one of them, or neither; each one
  // present gets its own copy.
  const ClientPtr addressee = onlineSession(event.peer);
  const ClientPtr author = onlineSession(event.user);
  if (!addressee && !author) return;
  auto stored = store_->messageById(event.message);
  const auto to = store_->userById(event.peer);
  if (!stored || !to) return;
  Message direct{.Type = "direct_msg",
                 .From = stored->from,
                 .To = to->login,
                 .Display = std::move(stored->display),
                 .Room = event.name,
                 .Peer = stored->from,
                 .Text = std::move(stored->text),
                 .Time = std::move(stored->time),
                 .MsgID = stored->id};
  // One Message serves both sends: the addressee's copy names the author as Peer, then Peer is
  // switched to the addressee's login for the author's copy, so this order matters.
  if (addressee) send(*addressee, direct);
  direct.Peer = to->login;
  if (author) send(*author, direct);
}

void ChatService::deliverTyping(const ClusterEvent& event) {
  std::vector<ClientPtr> others = presentIn(event.room);
  // The typist's own sessions are excluded by user id.
  std::erase_if(others, [&](const ClientPtr& client) { return client->userId == event.user; });
  if (others.empty()) return;
  if (const auto room = store_->roomById(event.room)) {
    sendAll(others, Message{.Type = "typing", .From = event.name, .Room = room->name});
  }
}

void ChatService::deliverKick(const ClusterEvent& event) {
  const ClientPtr session = onlineSession(event.user);
  // A kick for a room the session has already left, or for a user not online here, does nothing.
  if (!session || session->roomId != event.room) return;
  const auto room = store_->roomById(event.room);
  // The name is empty when the room no longer exists; the session still leaves and is told.
  const std::string name = room ? room->name : std::string{};
  leaveRoom(*session);
  send(*session, Message{.Type = "kicked",
                         .Room = name,
                         .Text = fmt::format("Вас исключили из комнаты \"{}\"", name)});
}

void ChatService::deliverRoomChange(const ClusterEvent& event) {
  if (event.kind == Kind::renamed) {
    // A rename uses both names from the event, so no store read is needed.
    return tellRoom(event.room, Message{.Type = "room_renamed",
                                        .Room = event.newName,
                                        .Text = fmt::format("Комната \"{}\" переименована в \"{}\"",
                                                            event.name, event.newName),
                                        .OldName = event.name,
                                        .NewName = event.newName});
  }
  const auto room = store_->roomById(event.room);
  if (!room) return;
  if (event.kind == Kind::closed || event.kind == Kind::opened) {
    const bool closed = event.kind == Kind::closed;
    return tellRoom(room->id,
                    Message{.Type = closed ? "room_closed" : "room_opened",
                            .Room = room->name,
                            .Text = closed ? fmt::format("Комната \"{}\" закрыта", room->name)
                                           : fmt::format("Комната \"{}\" открыта", room->name)});
  }
  // Password changes reach the online members and also the user who made the change, passed as
  // `also`, even if that user is not a member.
  tellRoom(
      room->id,
      Message{.Type = "system",
              .Room = room->name,
              .Text = event.kind == Kind::passwordCleared ? notices::roomPasswordCleared(room->name)
                                                          : notices::roomPasswordSet(room->name)},
      event.user);
}

// The audience is the room's online members plus the session of `also`, added only if it is not
// already among them; an `also` of 0 adds nobody.
void ChatService::tellRoom(RoomId room, const Message& msg, UserId also) {
  std::vector<ClientPtr> audience = onlineMembersOf(room);
  if (const ClientPtr extra = also != 0 ? onlineSession(also) : nullptr;
      extra && std::find(audience.begin(), audience.end(), extra) == audience.end()) {
    audience.push_back(extra);
  }
  sendAll(audience, msg);
}

// The room is gone: its members list is not announced again.
void ChatService::deliverDeletion(const ClusterEvent& event) {
  const ClientPtr session = onlineSession(event.user);
  if (!session) return;
  // A session that sits in another room keeps its place and only gets the notice.
  if (session->roomId == event.room) {
    session->roomId = 0;
    session->seenUpTo = 0;
    auto& present = present_[event.room];
    std::erase(present, session);
    // The room's entry is removed once it is empty, so present_ keeps no empty rooms.
    if (present.empty()) present_.erase(event.room);
    // Room 0 records the user as being in no room.
    presence_->enter(session->userId, 0);
  }
  send(*session, Message{.Type = "room_deleted",
                         .Room = event.name,
                         .Text = fmt::format("Комната \"{}\" удалена", event.name)});
}

// Another instance's newer login asks whether this session is alive: it is pinged, and only
// an answer is reported.
void ChatService::answerProbe(const ClusterEvent& event) {
  const ClientPtr older = onlineSession(event.user);
  if (!older) return;
  // The pong callback captures the asking instance, so the alive event is addressed to that
  // instance only.
  older->onPong = [this, asker = event.from, user = event.user] {
    bus_->publish(ClusterEvent{.kind = Kind::alive, .to = asker, .user = user});
  };
  // The ping count restarts, so this probe's ping is judged on its own.
  older->unansweredPings = 0;
  send(*older, Message{.Type = "ping"});
}

// The session was taken over by a login on another instance, which holds it now.
void ChatService::yieldSession(const ClusterEvent& event) {
  const ClientPtr older = onlineSession(event.user);
  if (!older) return;
  serverLogf("[login] {}: taken over by another instance", text::quote(older->login));
  // The service's disconnect handling runs before the transport itself is closed.
  disconnected(older);
  older->transport->disconnect();
}

}  // namespace plumo::server
