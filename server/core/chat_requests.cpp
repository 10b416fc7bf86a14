#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "core/chat_service.hpp"
#include "protocol/limits.hpp"
#include "protocol/notices.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo::server {

using protocol::Message;
namespace notices = protocol::notices;

namespace {

constexpr int kMaxHistoryPage = 50;
// Clients send a typing notice on every key and show one for 3 s: passing on one a second
// keeps the sign alive for the others at a fraction of the traffic.
constexpr auto kTypingInterval = std::chrono::seconds(1);

std::string nowRfc3339() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// Why a message text cannot be sent, if it cannot.
std::optional<std::pair<std::string, std::string>> textProblem(std::string_view text) {
  if (text.empty()) return std::pair{"empty_message", "Пустое сообщение не отправлено"};
  if (text::codePointCount(text) > protocol::limits::kMessageChars) {
    return std::pair{"too_long", fmt::format("Сообщение длиннее {} символов не отправлено",
                                             protocol::limits::kMessageChars)};
  }
  return std::nullopt;
}

}  // namespace

void ChatService::handleRoomMsg(const ClientPtr& client, Message& msg) {
  if (!withinRate(*client, client->messages)) return;
  const auto room = existingRoom(*client, text::trimSpace(msg.Room));
  if (!room) return;
  if (client->roomId != room->id)
    return refuse(*client, "not_member", notices::notInRoom(room->name));
  const std::string text(text::trimSpace(msg.Text));
  if (auto problem = textProblem(text)) return refuse(*client, problem->first, problem->second);
  const std::string time = nowRfc3339();
  const auto author = store_->userById(client->userId);
  const ClusterEvent added{
      .kind = ClusterEvent::Kind::roomMessage, .room = room->id, .user = client->userId};
  const auto id = author ? bus_->addRoomMessage(*store_, added, *author, text, time) : std::nullopt;
  if (!id) return refuse(*client, "internal", "Не удалось сохранить сообщение");
}

void ChatService::handleDirectMsg(const ClientPtr& client, Message& msg) {
  if (!withinRate(*client, client->messages)) return;
  const auto addressee = store_->userByLogin(text::trimSpace(msg.To));
  if (!addressee) {
    return refuse(*client, "user_not_found",
                  fmt::format("Пользователь \"{}\" не найден", text::trimSpace(msg.To)));
  }
  if (addressee->id == client->userId) {
    return refuse(*client, "self_message", "Нельзя отправить личное сообщение самому себе");
  }
  if (!presence_->holderOf(addressee->id)) {
    return refuse(*client, "user_offline",
                  fmt::format("Пользователь \"{}\" сейчас не в сети", addressee->login));
  }
  const std::string text(text::trimSpace(msg.Text));
  if (auto problem = textProblem(text)) return refuse(*client, problem->first, problem->second);
  const std::string time = nowRfc3339();
  const auto author = store_->userById(client->userId);
  const auto id =
      author ? store_->addDirectMessage(*author, addressee->id, text, time) : std::nullopt;
  if (!id) return refuse(*client, "internal", "Не удалось сохранить сообщение");
  bus_->publish(ClusterEvent{
      .kind = ClusterEvent::Kind::directMessage,
      .message = *id,
      .user = client->userId,
      .peer = addressee->id,
      // The sender's current room, which nobody reads, is passed on only when it could be a
      // room name.
      .name = text::codePointCount(msg.Room) <= protocol::limits::kRoomNameChars ? msg.Room
                                                                                 : std::string{}});
}

// A typing notice is not a request: one for a room the sender is not in is dropped quietly
// rather than answered on every key press; so are those that come sooner than the interval.
void ChatService::handleTyping(const ClientPtr& client, Message& msg) {
  const auto now = std::chrono::steady_clock::now();
  if (now - client->typingForwardedAt < kTypingInterval) return;
  const auto room = store_->roomByName(text::trimSpace(msg.Room));
  if (!room || client->roomId != room->id) return;
  client->typingForwardedAt = now;
  bus_->publish(ClusterEvent{.kind = ClusterEvent::Kind::typing,
                             .room = room->id,
                             .user = client->userId,
                             .name = client->login});
}

// From outside the room, its history is open to a member who could walk in now: a password
// set since they left, a ban or a closing keeps out what was posted after.
bool ChatService::mayReadHistory(Client& client, const RoomRecord& room) {
  if (client.roomId == room.id || room.ownerId == client.userId) return true;
  return room.passwordHash.empty() && !room.closed &&
         store_->has(ChatStore::Relation::member, room.id, client.userId) &&
         !store_->has(ChatStore::Relation::ban, room.id, client.userId);
}

void ChatService::handleHistoryRequest(const ClientPtr& client, Message& msg) {
  if (!withinRate(*client, client->historyRequests)) return;
  const auto room = existingRoom(*client, text::trimSpace(msg.Room));
  if (!room) return;
  if (!mayReadHistory(*client, *room)) {
    return refuse(*client, "not_member", notices::notInRoom(room->name));
  }
  const int limit = msg.Limit <= 0
                        ? kMaxHistoryPage
                        : static_cast<int>(std::min<std::int64_t>(msg.Limit, kMaxHistoryPage));
  send(*client,
       historyMessage("history_before", *room, store_->roomHistory(room->id, msg.BeforeID, limit)));
}

}  // namespace plumo::server
