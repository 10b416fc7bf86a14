/*
 * Handles the room requests of ChatService: creating, joining, listing, editing and deleting
 * rooms. Cheap checks against the store run first and refuse with a code and a notice. Slow work
 * such as hashing, matching passwords and listing rooms goes through offloadFor, and its callbacks
 * re-read the room by id. Entering and leaving keep client->roomId, the local present_ lists and
 * the shared presence_ in step. Renames, password changes and deletions go out as ClusterEvents on
 * bus_.
 */
#include <fmt/format.h>

#include <algorithm>

#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "core/names.hpp"
#include "core/password.hpp"
#include "protocol/limits.hpp"
#include "protocol/notices.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo::server {

using protocol::Message;
namespace notices = protocol::notices;

namespace {

// Number of history messages asked for when a client enters a room.
constexpr int kHistoryPage = 50;

// Notices put room names between double quotes, so a name may not hold one.
std::optional<std::string> roomNameProblem(std::string_view name) {
  if (name.empty()) return "Название комнаты не может быть пустым";
  // Counts code points, not bytes, so a Cyrillic name of two bytes per letter still gets the full
  // limit.
  if (text::codePointCount(name) > protocol::limits::kRoomNameChars) {
    return fmt::format("Название комнаты не длиннее {} символов", protocol::limits::kRoomNameChars);
  }
  if (name.find('"') != std::string_view::npos) {
    return "Название комнаты не может содержать двойные кавычки";
  }
  if (hasHiddenCharacters(name)) {
    return "Название комнаты не может содержать невидимые и управляющие символы";
  }
  return std::nullopt;
}

}  // namespace

void ChatService::handleCreateRoom(const ClientPtr& client, Message& msg) {
  // The trimmed name is the one checked and stored.
  const std::string name(text::trimSpace(msg.Room));
  if (auto problem = roomNameProblem(name)) return refuse(*client, "bad_room_name", *problem);
  // createRoom again treats a failed addRoom as a taken name. That covers a room created between
  // this check and the insert.
  if (store_->roomByName(name)) {
    return refuse(*client, "room_exists", "Комната с таким названием уже есть");
  }
  // An owner who already has exactly maxRoomsPerOwner rooms is refused.
  if (store_->roomsOwnedBy(client->userId) >= options_.maxRoomsPerOwner) {
    return refuse(*client, "room_limit",
                  fmt::format("У вас уже {} комнат: это наибольшее число, удалите ненужные",
                              options_.maxRoomsPerOwner));
  }
  // The rate is checked only after the request has passed every other check.
  if (!withinRate(*client, client->roomCreations)) return;
  // With no password the room is created with an empty hash.
  if (msg.Password.empty()) return createRoom(client, name, {});
  offloadFor(
      client, [password = msg.Password] { return hashPassword(password); },
      [this, client, name](std::string hash) {
        // An empty hash means hashing failed, and no room is created.
        if (hash.empty()) return refuse(*client, "internal", "Не удалось сохранить пароль комнаты");
        createRoom(client, name, hash);
      });
}

void ChatService::createRoom(const ClientPtr& client, const std::string& name,
                             const std::string& hash) {
  const auto id = store_->addRoom(name, client->userId, hash);
  // On success the owner becomes a member and then enters through a fresh record from the store.
  if (!id) return refuse(*client, "room_exists", "Комната с таким названием уже есть");
  store_->add(ChatStore::Relation::member, *id, client->userId);
  serverLogf("[rooms] {} created {}", text::quote(client->login), text::quote(name));
  notice(*client, notices::roomCreated(name), name);
  if (const auto room = store_->roomById(*id)) enterRoom(client, *room);
}

void ChatService::handleJoinRoom(const ClientPtr& client, Message& msg) {
  const auto room = existingRoom(*client, text::trimSpace(msg.Room));
  if (!room || refusedEntry(*client, *room)) return;
  // A client already in the room, an open room and the owner all skip the password.
  if (client->roomId == room->id || room->passwordHash.empty() || room->ownerId == client->userId) {
    return enterRoom(client, *room);
  }
  if (msg.Password.empty()) {
    return refuse(*client, "wrong_password",
                  fmt::format("Комната \"{}\" защищена паролем", room->name));
  }
  // Room passwords are guessed like account ones: slowed per user and room, and per address.
  const std::string userKey = fmt::format("room {} user {}", room->id, client->userId);
  const std::string addressKey = "room passwords " + client->transport->peerAddress();
  // Throttled first by address, then by user and room. The inner turn is asked for only inside the
  // outer callback, and both keys go on so the outcome is recorded under each.
  afterTurn(client, addressKey,
            [this, client, userKey, addressKey, room = *room, password = msg.Password] {
              afterTurn(client, userKey, [this, client, userKey, addressKey, room, password] {
                checkRoomPassword(client, room, password, {userKey, addressKey});
              });
            });
}

void ChatService::checkRoomPassword(const ClientPtr& client, const RoomRecord& room,
                                    const std::string& password,
                                    std::array<std::string, 2> throttleKeys) {
  offloadFor(
      client, [password, hash = room.passwordHash] { return passwordMatches(password, hash); },
      [this, client, id = room.id, name = room.name, throttleKeys](bool matches) {
        // Either outcome is recorded under both throttle keys before anything else is done.
        for (const std::string& key : throttleKeys) {
          matches ? guesses_.succeeded(key) : guesses_.failed(key);
        }
        if (!matches) return refuse(*client, "wrong_password", notices::wrongRoomPassword(name));
        // The room may have changed while the password was checked.
        const auto current = store_->roomById(id);
        if (!current) return refuse(*client, "room_not_found", notices::roomNotFound(name));
        // Bans and closing are checked again on the current record.
        if (!refusedEntry(*client, *current)) enterRoom(client, *current);
      });
}

bool ChatService::refusedEntry(Client& client, const RoomRecord& room) {
  // A ban is checked before closing, and it applies to the owner too. Only a closed room lets its
  // owner in.
  if (store_->has(ChatStore::Relation::ban, room.id, client.userId)) {
    refuse(client, "banned", fmt::format("Вы заблокированы в комнате \"{}\"", room.name));
    return true;
  }
  if (room.closed && room.ownerId != client.userId) {
    refuse(client, "room_closed", fmt::format("Комната \"{}\" закрыта", room.name));
    return true;
  }
  return false;
}

// The client is present before its history is read: a message stored meanwhile is either in
// the history or delivered after it, and one in both is not delivered (seenUpTo).
void ChatService::enterRoom(const ClientPtr& client, const RoomRecord& room) {
  // Entering the room the client is already in only resends the history and the member list.
  const bool already = client->roomId == room.id;
  if (!already) {
    // The old room is left first, so its members are told and its presence entry is cleared.
    leaveRoom(*client);
    store_->add(ChatStore::Relation::member, room.id, client->userId);
    client->roomId = room.id;
    present_[room.id].push_back(client);
    // Shared presence moves only when this client holds the user's online session. Another
    // connection of the same user does not move it.
    if (onlineSession(client->userId) == client) presence_->enter(client->userId, room.id);
  }
  notice(*client, already ? notices::alreadyInRoom(room.name) : notices::roomEntered(room.name),
         room.name);
  HistoryPage history = store_->roomHistory(room.id, 0, kHistoryPage);
  // A repeated entry keeps the earlier seenUpTo. A fresh one marks the newest message shown.
  if (!already && !history.messages.empty()) client->seenUpTo = history.messages.back().id;
  send(*client, historyMessage("history", room, std::move(history)));
  // On a repeated entry only this client gets the member list; otherwise the room's members are
  // told.
  if (already) return send(*client, membersMessage(room));
  announceMembers(room.id);
}

void ChatService::leaveRoom(Client& client) {
  if (client.roomId == 0) return;
  // roomId is cleared before announceMembers, so the leaving client is no longer counted in the
  // room.
  const RoomId left = std::exchange(client.roomId, 0);
  client.seenUpTo = 0;
  auto& present = present_[left];
  // Clients are matched by address, since only a reference is at hand.
  std::erase_if(present, [&](const ClientPtr& other) { return other.get() == &client; });
  // Empty rooms are dropped from present_ rather than kept as empty lists.
  if (present.empty()) present_.erase(left);
  if (onlineSession(client.userId).get() == &client) presence_->enter(client.userId, 0);
  announceMembers(left);
}

void ChatService::handleListRooms(const ClientPtr& client, Message&) {
  sendRoomList(client, ChatStore::Rooms::all);
}

void ChatService::handleListMyRooms(const ClientPtr& client, Message&) {
  sendRoomList(client, ChatStore::Rooms::viewers);
}

void ChatService::sendRoomList(const ClientPtr& client, ChatStore::Rooms which) {
  // The listing runs off the loop with the reader, viewer and kind copied in. The result is turned
  // into room infos for this client.
  if (!withinRate(*client, client->roomLists)) return;
  offloadFor(
      client,
      [reader = reader_, viewer = client->userId, which] {
        return reader->roomListing(viewer, which, kMaxListedRooms);
      },
      [this, client](std::vector<RoomListing> rooms) {
        send(*client,
             Message{.Type = "rooms", .RoomsInfo = roomInfos(std::move(rooms), client->userId)});
      });
}

void ChatService::handleEditRoom(const ClientPtr& client, Message& msg) {
  const auto room = existingRoom(*client, text::trimSpace(msg.Room));
  if (!room) return;
  if (room->ownerId != client->userId) {
    return refuse(*client, "not_owner", "Изменять комнату может только её владелец");
  }
  // A non-empty new name takes precedence, and the password fields are then ignored.
  if (const auto newName = text::trimSpace(msg.NewName); !newName.empty()) {
    return renameRoom(client, *room, newName);
  }
  // Clearing the password comes before a new password is considered.
  if (msg.ClearPassword) return setRoomPassword(client, *room, {});
  if (msg.NewPassword.empty()) {
    return refuse(*client, "nothing_to_change", "Укажите новое название или пароль комнаты");
  }
  offloadFor(
      client, [password = msg.NewPassword] { return hashPassword(password); },
      [this, client, id = room->id](std::string hash) {
        const auto current = store_->roomById(id);
        // A room deleted while the password was hashed is refused as internal too.
        if (hash.empty() || !current) {
          return refuse(*client, "internal", "Не удалось сохранить пароль комнаты");
        }
        setRoomPassword(client, *current, hash);
      });
}

void ChatService::renameRoom(const ClientPtr& client, const RoomRecord& room,
                             std::string_view newName) {
  if (auto problem = roomNameProblem(newName)) return refuse(*client, "bad_room_name", *problem);
  const auto taken = store_->roomByName(newName);
  // The room's own record may hold the name, so a rename that changes only what the name key
  // ignores is allowed.
  if (taken && taken->id != room.id) {
    return refuse(*client, "room_exists", "Комната с таким названием уже есть");
  }
  if (!store_->renameRoom(room.id, newName)) {
    return refuse(*client, "internal", "Не удалось переименовать комнату");
  }
  serverLogf("[rooms] {} renamed to {}", text::quote(room.name), text::quote(newName));
  // The event carries both the old and the new name.
  bus_->publish(ClusterEvent{.kind = ClusterEvent::Kind::renamed,
                             .room = room.id,
                             .name = room.name,
                             .newName = std::string(newName)});
}

void ChatService::setRoomPassword(const ClientPtr& client, const RoomRecord& room,
                                  std::string_view hash) {
  if (!store_->setRoomPassword(room.id, hash)) {
    return refuse(*client, "internal", "Не удалось сохранить пароль комнаты");
  }
  // Every member hears of it: clients drop or mark the room's remembered password.
  bus_->publish(ClusterEvent{
      .kind = hash.empty() ? ClusterEvent::Kind::passwordCleared : ClusterEvent::Kind::passwordSet,
      .room = room.id,
      .user = client->userId});
}

void ChatService::handleDeleteRoom(const ClientPtr& client, Message& msg) {
  const auto room = existingRoom(*client, text::trimSpace(msg.Room));
  if (!room) return;
  if (room->ownerId != client->userId) {
    return refuse(*client, "not_owner", "Удалить комнату может только её владелец");
  }
  // Once the room is gone so are its members: who is to hear of it is found before, one event
  // for each, in the order a single instance would tell them.
  std::vector<UserId> audience;
  // Clients present in the room come first, in the order they entered. Online members not already
  // listed follow, each added once.
  for (const PresentUser& present : presence_->presentIn(room->id)) audience.push_back(present.id);
  for (UserId member :
       presence_->onlineAmong(store_->usersWith(ChatStore::Relation::member, room->id))) {
    if (std::find(audience.begin(), audience.end(), member) == audience.end()) {
      audience.push_back(member);
    }
  }
  // The audience is gathered before the deletion, because memberships go with the room.
  if (!store_->deleteRoom(room->id))
    return refuse(*client, "internal", "Не удалось удалить комнату");
  serverLogf("[rooms] {} deleted {}", text::quote(client->login), text::quote(room->name));
  std::vector<ClusterEvent> events;
  // Each event names one user, so every instance can tell its own client.
  for (UserId user : audience) {
    events.push_back(ClusterEvent{
        .kind = ClusterEvent::Kind::deleted, .room = room->id, .user = user, .name = room->name});
  }
  bus_->publish(std::move(events));
}

}  // namespace plumo::server
