/*
 * Looks up rooms and the clients in them for ChatService, and builds protocol messages from store
 * rows: room lists, member lists and history pages. Data comes from `store_` (rooms, users,
 * relations), `presence_` (who is present and how many) and the `present_` and `online_` maps. The
 * builders copy or move fields into `Message` and `RoomInfo` values and trim them to protocol
 * limits. `announceMembers` only publishes a cluster event and builds nothing itself.
 */
#include <algorithm>

#include "core/chat_service.hpp"
#include "protocol/encoder.hpp"
#include "protocol/limits.hpp"
#include "protocol/notices.hpp"
#include "text/utf8.hpp"

namespace plumo::server {

using protocol::Member;
using protocol::Message;
using protocol::RoomInfo;
namespace notices = protocol::notices;

// On a miss this reports `room_not_found` through `refuse` and still returns the empty optional,
// so callers only need to test the result.
std::optional<RoomRecord> ChatService::existingRoom(Client& client, std::string_view name) {
  auto room = store_->roomByName(name);
  if (!room) refuse(client, "room_not_found", notices::roomNotFound(name));
  return room;
}

std::vector<ClientPtr> ChatService::presentIn(RoomId room) const {
  const auto found = present_.find(room);
  // A room with nobody present yields an empty vector. The return is a copy, so callers may append
  // to it.
  return found == present_.end() ? std::vector<ClientPtr>{} : found->second;
}

// Gives the clients present in the room plus the online sessions of its stored members. The `find`
// check stops a member who is also present from being listed twice.
std::vector<ClientPtr> ChatService::onlineMembersOf(RoomId room) {
  std::vector<ClientPtr> clients = presentIn(room);
  for (UserId user : store_->usersWith(ChatStore::Relation::member, room)) {
    const ClientPtr session = onlineSession(user);
    if (session && std::find(clients.begin(), clients.end(), session) == clients.end()) {
      clients.push_back(session);
    }
  }
  return clients;
}

ClientPtr ChatService::onlineSession(UserId user) const {
  const auto found = online_.find(user);
  return found == online_.end() ? nullptr : found->second;
}

// An owner row that cannot be found gives an empty name rather than a failure.
std::string ChatService::ownerName(const RoomRecord& room) {
  const auto owner = store_->userById(room.ownerId);
  return owner ? owner->shownName() : std::string{};
}

// `rooms` is taken by value so its strings can be moved into the infos.
std::vector<RoomInfo> ChatService::roomInfos(std::vector<RoomListing> rooms, UserId viewer) {
  std::vector<RoomInfo> infos;
  std::size_t bytes = 0;
  // Presence counts are fetched only when there is something to list.
  const auto counts =
      rooms.empty() ? std::unordered_map<RoomId, std::int64_t>{} : presence_->presentCounts();
  for (RoomListing& room : rooms) {
    const auto count = counts.find(room.id);
    RoomInfo info{
        .Name = std::move(room.name),
        .Owner = std::move(room.ownerName),
        .IsOwner = room.ownerId == viewer,
        .MembersCount = count == counts.end() ? 0 : count->second,
        .Closed = room.closed,
        .HasPassword = room.hasPassword,
        .IsModerator = room.viewerModerates,
    };
    // Each entry is encoded on its own and the sizes are summed. The entry that pushes the total
    // past `kMaxListBytes` is dropped, and so is every entry after it.
    bytes += protocol::encode(Message{.RoomsInfo = {info}}).size();
    // A list past the bound is cut rather than built without end (or refused by the client).
    if (bytes > kMaxListBytes) break;
    infos.push_back(std::move(info));
  }
  return infos;
}

// A present user's display name falls back to the login when empty. Moderator status is a linear
// search of the room's moderator ids.
Message ChatService::membersMessage(const RoomRecord& room) {
  Message msg{.Type = "members", .Room = room.name, .Owner = ownerName(room)};
  const std::vector<UserId> moderators = store_->usersWith(ChatStore::Relation::moderator, room.id);
  for (const PresentUser& user : presence_->presentIn(room.id)) {
    msg.MemberList.push_back(Member{
        .Login = user.login,
        .Display = user.display.empty() ? user.login : user.display,
        .IsOwner = user.id == room.ownerId,
        .IsModerator = std::find(moderators.begin(), moderators.end(), user.id) != moderators.end(),
    });
  }
  return msg;
}

// `page` is taken by value so each stored message's sender and time can be moved out.
Message historyMessage(std::string type, const RoomRecord& room, HistoryPage page) {
  Message history{.Type = std::move(type), .Room = room.name, .HasMore = page.hasMore};
  using protocol::limits::kDisplayNameChars;
  using protocol::limits::kMessageChars;
  for (StoredMessage& stored : page.messages) {
    // Kept before the length limits existed, a longer text or name is cut to them: a page
    // stays far below what a client accepts.
    history.Messages.push_back(
        Message{.Type = "room_msg",
                .From = std::move(stored.from),
                .Display = std::string(text::firstCodePoints(stored.display, kDisplayNameChars)),
                .Room = room.name,
                .Text = std::string(text::firstCodePoints(stored.text, kMessageChars)),
                .Time = std::move(stored.time),
                .MsgID = stored.id});
  }
  return history;
}

// Only publishes a `members` event for the room; the member list is built wherever the event is
// handled.
void ChatService::announceMembers(RoomId room) {
  bus_->publish(ClusterEvent{.kind = ClusterEvent::Kind::members, .room = room});
}

}  // namespace plumo::server
