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

std::optional<RoomRecord> ChatService::existingRoom(Client& client, std::string_view name) {
  auto room = store_->roomByName(name);
  if (!room) refuse(client, "room_not_found", notices::roomNotFound(name));
  return room;
}

std::vector<ClientPtr> ChatService::presentIn(RoomId room) const {
  const auto found = present_.find(room);
  return found == present_.end() ? std::vector<ClientPtr>{} : found->second;
}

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

std::string ChatService::ownerName(const RoomRecord& room) {
  const auto owner = store_->userById(room.ownerId);
  return owner ? owner->shownName() : std::string{};
}

std::vector<RoomInfo> ChatService::roomInfos(std::vector<RoomListing> rooms, UserId viewer) {
  std::vector<RoomInfo> infos;
  std::size_t bytes = 0;
  for (RoomListing& room : rooms) {
    RoomInfo info{
        .Name = std::move(room.name),
        .Owner = std::move(room.ownerName),
        .IsOwner = room.ownerId == viewer,
        .MembersCount = static_cast<std::int64_t>(presentIn(room.id).size()),
        .Closed = room.closed,
        .HasPassword = room.hasPassword,
        .IsModerator = room.viewerModerates,
    };
    bytes += protocol::encode(Message{.RoomsInfo = {info}}).size();
    // A list past the bound is cut rather than built without end (or refused by the client).
    if (bytes > kMaxListBytes) break;
    infos.push_back(std::move(info));
  }
  return infos;
}

Message ChatService::membersMessage(const RoomRecord& room) {
  Message msg{.Type = "members", .Room = room.name, .Owner = ownerName(room)};
  for (const ClientPtr& client : presentIn(room.id)) {
    msg.MemberList.push_back(Member{
        .Login = client->login,
        .Display = client->display.empty() ? client->login : client->display,
        .IsOwner = client->userId == room.ownerId,
        .IsModerator = store_->has(ChatStore::Relation::moderator, room.id, client->userId),
    });
  }
  return msg;
}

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

void ChatService::announceMembers(const RoomRecord& room) {
  sendAll(presentIn(room.id), membersMessage(room));
}

}  // namespace plumo::server
