#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/chat_store.hpp"

namespace plumo::server {

// A server instance among those sharing one database; ids come from the database.
using InstanceId = std::int64_t;
// The id of an instance that shares its data with no other.
inline constexpr InstanceId kSoleInstance = 1;

// Something the clients of every instance may have to hear of. It carries ids and at most a
// few names, never a message text: an instance reads what it sends from the database, so the
// event stays small enough for the database's notifications.
struct ClusterEvent {
  enum class Kind {
    roomMessage,      // room, message
    directMessage,    // message, user (the author), peer (the addressee), name (sender's room)
    typing,           // room, user, name (the user's login)
    members,          // room: its member list changed
    kicked,           // room, user: taken out of the room
    renamed,          // room, name (the old name), newName
    closed,           // room
    opened,           // room
    passwordSet,      // room, user (who set it)
    passwordCleared,  // room, user (who cleared it)
    deleted,          // room, user (one member to tell), name (the room's name)
    probe,            // to, user: is the session of the user held there alive?
    alive,            // to, user: it answered
    takeover,         // to, user: the session was taken over by the instance `from`
  };

  Kind kind = Kind::members;
  InstanceId from = 0;  // the instance that published it
  InstanceId to = 0;    // the only instance it is for; 0: every instance
  RoomId room = 0;
  std::int64_t message = 0;
  UserId user = 0;
  UserId peer = 0;
  std::string name{};
  std::string newName{};

  bool operator==(const ClusterEvent&) const = default;
};

// The text of a notification, and back; nothing for a text that is not an event.
std::string encodeClusterEvent(const ClusterEvent& event);
std::optional<ClusterEvent> decodeClusterEvent(std::string_view text);

}  // namespace plumo::server
