/*
 * Handles the room administration requests: kick, ban, unban, ban list, and adding or removing
 * moderators. Each handler first calls roomForAdmin, which finds the room and checks the caller's
 * rights; for requests aimed at a user this goes through adminAction, which also finds the target
 * by login and turns away unsuitable targets. The handlers change the store's member, moderator
 * and ban relations directly. Taking someone out of a room they are present in is published on the
 * cluster bus as a kicked event. After a change of moderators, the room's member list is announced
 * again.
 */
#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"

namespace plumo::server {

using protocol::Member;
using protocol::Message;
using Relation = ChatStore::Relation;

// Owners and moderators administer a room; only the owner appoints moderators.
std::optional<RoomRecord> ChatService::roomForAdmin(Client& client, const Message& msg,
                                                    bool ownerOnly) {
  auto room = existingRoom(client, text::trimSpace(msg.Room));
  // The owner passes at once, even when ownerOnly is set. A room that was not found comes back as
  // nullopt unchanged.
  if (!room || room->ownerId == client.userId) return room;
  if (ownerOnly) {
    refuse(client, "forbidden", "Назначать и снимать модераторов может только владелец комнаты");
    return std::nullopt;
  }
  // Without ownerOnly, a caller who is not the owner must hold the moderator relation on this
  // room.
  if (!store_->has(Relation::moderator, room->id, client.userId)) {
    refuse(client, "forbidden", "Это могут только владелец и модераторы комнаты");
    return std::nullopt;
  }
  return room;
}

std::optional<ChatService::AdminAction> ChatService::adminAction(Client& client, const Message& msg,
                                                                 bool ownerOnly) {
  auto room = roomForAdmin(client, msg, ownerOnly);
  if (!room) return std::nullopt;
  auto target = store_->userByLogin(text::trimSpace(msg.To));
  if (!target) {
    refuse(client, "user_not_found",
           fmt::format("Пользователь \"{}\" не найден", text::trimSpace(msg.To)));
    return std::nullopt;
  }
  // Checked before the owner test, so an owner naming themselves gets this refusal and not the
  // next one.
  if (target->id == client.userId) {
    refuse(client, "forbidden", "Нельзя применить это к самому себе");
    return std::nullopt;
  }
  if (target->id == room->ownerId) {
    refuse(client, "forbidden", "Нельзя применить это к владельцу комнаты");
    return std::nullopt;
  }
  // Only the owner may act on a moderator. If moderator A targets moderator B, this refuses; if
  // the owner targets B, the check passes.
  if (room->ownerId != client.userId && store_->has(Relation::moderator, room->id, target->id)) {
    refuse(client, "forbidden", "Модератор не может применить это к другому модератору");
    return std::nullopt;
  }
  // The optionals are not used after this, so their contents are moved into the result.
  return AdminAction{std::move(*room), std::move(*target)};
}

// Takes the user out of the room (its membership too); true when they were in it. The
// instance holding the user's session sends them out.
bool ChatService::removeFromRoom(const RoomRecord& room, UserId user) {
  // Membership is read before it is removed, so the result reflects the state before the call.
  const bool member = store_->has(Relation::member, room.id, user);
  store_->remove(Relation::member, room.id, user);
  // The user is not in this room now, so no event is sent and the result is just whether they were
  // a member. If they are present, the result is true even without membership.
  if (presence_->roomOf(user) != room.id) return member;
  bus_->publish(ClusterEvent{.kind = ClusterEvent::Kind::kicked, .room = room.id, .user = user});
  return true;
}

void ChatService::handleKick(const ClientPtr& client, Message& msg) {
  const auto action = adminAction(*client, msg, false);
  if (!action) return;
  const auto& [room, target] = *action;
  // The refusal comes only when the target was neither a member nor present in the room; in every
  // other case the removal has already happened.
  if (!removeFromRoom(room, target.id)) {
    return refuse(*client, "not_in_room",
                  fmt::format("Пользователя \"{}\" нет в комнате \"{}\"", target.login, room.name));
  }
  serverLogf("[admin] {} kicked {} from {}", text::quote(client->login), text::quote(target.login),
             text::quote(room.name));
  notice(*client,
         fmt::format("Пользователь \"{}\" исключён из комнаты \"{}\"", target.login, room.name));
}

void ChatService::handleBan(const ClientPtr& client, Message& msg) {
  const auto action = adminAction(*client, msg, false);
  if (!action) return;
  const auto& [room, target] = *action;
  if (store_->has(Relation::ban, room.id, target.id)) {
    return refuse(*client, "already_banned",
                  fmt::format("Пользователь \"{}\" уже заблокирован", target.login));
  }
  // The result is ignored: a ban goes ahead whether or not the target was in the room.
  removeFromRoom(room, target.id);
  // A ban also takes away the moderator role, so an unban gives back no rights.
  store_->remove(Relation::moderator, room.id, target.id);
  // The user is already out of the room and no longer a moderator at this point. If adding the ban
  // fails, those changes stay.
  if (!store_->add(Relation::ban, room.id, target.id)) {
    return refuse(*client, "internal", "Не удалось заблокировать пользователя");
  }
  serverLogf("[admin] {} banned {} in {}", text::quote(client->login), text::quote(target.login),
             text::quote(room.name));
  notice(*client,
         fmt::format("Пользователь \"{}\" заблокирован в комнате \"{}\"", target.login, room.name));
}

void ChatService::handleUnban(const ClientPtr& client, Message& msg) {
  const auto action = adminAction(*client, msg, false);
  if (!action) return;
  const auto& [room, target] = *action;
  if (!store_->has(Relation::ban, room.id, target.id)) {
    return refuse(*client, "not_banned",
                  fmt::format("Пользователь \"{}\" не заблокирован", target.login));
  }
  store_->remove(Relation::ban, room.id, target.id);
  notice(*client, fmt::format("Пользователь \"{}\" разблокирован в комнате \"{}\"", target.login,
                              room.name));
}

void ChatService::handleListBans(const ClientPtr& client, Message& msg) {
  // Listing bans needs only owner or moderator rights; no target is looked up.
  const auto room = roomForAdmin(*client, msg, false);
  if (!room) return;
  Message bans{.Type = "admin_bans", .Room = room->name};
  for (UserId id : store_->usersWith(Relation::ban, room->id)) {
    // Banned ids with no user record found are left out of the list.
    if (const auto user = store_->userById(id)) {
      bans.MemberList.push_back(Member{.Login = user->login, .Display = user->shownName()});
    }
  }
  send(*client, bans);
}

void ChatService::handleAddModerator(const ClientPtr& client, Message& msg) {
  const auto action = adminAction(*client, msg, true);
  if (!action) return;
  const auto& [room, target] = *action;
  // Only a user who has the member relation on the room can become a moderator.
  if (!store_->has(Relation::member, room.id, target.id)) {
    return refuse(
        *client, "not_in_room",
        fmt::format("Пользователь \"{}\" не входил в комнату \"{}\"", target.login, room.name));
  }
  if (store_->has(Relation::moderator, room.id, target.id)) {
    return refuse(*client, "already_moderator",
                  fmt::format("Пользователь \"{}\" уже модератор", target.login));
  }
  store_->add(Relation::moderator, room.id, target.id);
  announceMembers(room.id);
  notice(*client, fmt::format("Пользователь \"{}\" теперь модератор комнаты \"{}\"", target.login,
                              room.name));
}

void ChatService::handleRemoveModerator(const ClientPtr& client, Message& msg) {
  const auto action = adminAction(*client, msg, true);
  if (!action) return;
  const auto& [room, target] = *action;
  if (!store_->has(Relation::moderator, room.id, target.id)) {
    return refuse(*client, "not_moderator",
                  fmt::format("Пользователь \"{}\" не модератор", target.login));
  }
  store_->remove(Relation::moderator, room.id, target.id);
  announceMembers(room.id);
  notice(*client, fmt::format("Пользователь \"{}\" больше не модератор комнаты \"{}\"",
                              target.login, room.name));
}

}  // namespace plumo::server
