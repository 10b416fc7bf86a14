/*
 * Routes each incoming client message to its handler through a static table keyed by message type,
 * and holds back requests that come before a greeting or before login. It also runs the client
 * lifecycle: connect records a Client in clients_, receive dispatches, and disconnected clears the
 * client's room and online session and releases its presence claim. Every reply passes through
 * encodeForClients, which drops frames that are too large; sendAll encodes once and shares that
 * frame. Per-address rate limits live in addressBuckets_, keyed by limit kind and peer address.
 */
#include "core/chat_service.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "protocol/encoder.hpp"
#include "protocol/stream_decoder.hpp"
#include "text/quote.hpp"

namespace plumo::server {

using protocol::Message;

namespace {

// Requests a connection may open with; anything else first is refused and the connection ends.
bool opensConversation(std::string_view type) {
  return type == "login" || type == "auth" || type == "forgot_password";
}

bool needsNoLogin(std::string_view type) {
  // A pong is accepted without a login, so answering a ping needs no session.
  return opensConversation(type) || type == "pong";
}

// A client ends the connection on a longer message, and would again on every return.
std::shared_ptr<const std::string> encodeForClients(const Message& msg) {
  auto frame = std::make_shared<const std::string>(protocol::encode(msg));
  // The comparison is strict, so a frame of exactly kMaxMessageBytes is also dropped, with a log
  // line and a null result.
  if (frame->size() < protocol::StreamDecoder::kMaxMessageBytes) return frame;
  serverLogf("[send] {} of {} bytes not sent: longer than a client takes", text::quote(msg.Type),
             frame->size());
  return nullptr;
}

}  // namespace

ChatService::ChatService(std::unique_ptr<ChatStore> store, std::shared_ptr<ChatStore> reader,
                         Cluster cluster, Runtime& runtime, ServiceOptions options)
    : store_(std::move(store)),
      reader_(std::move(reader)),
      bus_(std::move(cluster.bus)),
      presence_(std::move(cluster.presence)),
      runtime_(runtime),
      options_(std::move(options)) {
  // Every bus event goes to deliver, including events this instance published itself.
  bus_->deliverTo([this](const ClusterEvent& event) { deliver(event); });
}

const std::unordered_map<std::string_view, ChatService::Handler>& ChatService::handlers() {
  // A function-local static, built on the first call. Its keys view string literals, so they stay
  // valid.
  static const std::unordered_map<std::string_view, Handler> table{
      {"auth", &ChatService::handleAuth},
      {"login", &ChatService::handleLogin},
      {"forgot_password", &ChatService::handleForgotPassword},
      {"pong", &ChatService::handlePong},
      {"logout", &ChatService::handleLogout},
      {"set_display", &ChatService::handleSetDisplay},
      {"change_password", &ChatService::handleChangePassword},
      {"create_room", &ChatService::handleCreateRoom},
      {"join_room", &ChatService::handleJoinRoom},
      {"list_rooms", &ChatService::handleListRooms},
      {"list_my_rooms", &ChatService::handleListMyRooms},
      {"edit_room", &ChatService::handleEditRoom},
      {"delete_room", &ChatService::handleDeleteRoom},
      {"room_msg", &ChatService::handleRoomMsg},
      {"direct_msg", &ChatService::handleDirectMsg},
      {"typing", &ChatService::handleTyping},
      {"history_request", &ChatService::handleHistoryRequest},
      {"admin_kick", &ChatService::handleKick},
      {"admin_ban", &ChatService::handleBan},
      {"admin_unban", &ChatService::handleUnban},
      {"admin_list_bans", &ChatService::handleListBans},
      {"admin_add_mod", &ChatService::handleAddModerator},
      {"admin_remove_mod", &ChatService::handleRemoveModerator},
  };
  return table;
}

ClientPtr ChatService::connect(std::shared_ptr<Transport> transport) {
  auto client = std::make_shared<Client>(std::move(transport), options_.rates);
  clients_.insert(client);
  return client;
}

void ChatService::receive(const ClientPtr& client, Message msg) {
  if (client->gone) return;
  // A pong before the greeting is neither refused nor counts as one. It is still dispatched, and
  // the next message must still open the conversation.
  if (!client->greeted && msg.Type != "pong") {
    if (!opensConversation(msg.Type)) {
      serverLogf("[session] bad first message type={}", text::quote(msg.Type));
      refuse(*client, "bad_first_message",
             "Первым сообщением должен быть вход, регистрация или восстановление пароля");
      // The refusal is sent before hangUp is called.
      client->transport->hangUp();
      return;
    }
    client->greeted = true;
  }
  // Openers are all in the table, so an unknown type can only arrive after a greeting; it is
  // refused and the connection stays open.
  const auto handler = handlers().find(msg.Type);
  if (handler == handlers().end()) {
    refuse(*client, "unknown_type",
           fmt::format("Неизвестный тип сообщения {}", text::quote(msg.Type)));
    return;
  }
  // This check comes after the lookup, so an unknown type gets unknown_type even before login.
  if (!client->loggedIn() && !needsNoLogin(msg.Type)) {
    refuse(*client, "not_logged_in", "Сначала войдите в аккаунт");
    return;
  }
  (this->*handler->second)(client, msg);
}

void ChatService::disconnected(const ClientPtr& client) {
  // A second call for the same client finds gone already set and only removes it from clients_.
  if (client->gone) {
    clients_.erase(client);
    return;
  }
  client->gone = true;
  leaveRoom(*client);
  const auto session = online_.find(client->userId);
  // Only the session that owns the online_ entry releases presence. An older session replaced by a
  // newer login leaves the newer one's claim alone.
  if (session != online_.end() && session->second == client) {
    online_.erase(session);
    presence_->release(client->userId);
  }
  if (client->loggedIn()) serverLogf("[session] {} disconnected", text::quote(client->login));
  clients_.erase(client);
}

void ChatService::pingAll() {
  const Message ping{.Type = "ping"};
  // The loop runs over a copy, so clients_ can change during it.
  for (const ClientPtr& client : std::vector(clients_.begin(), clients_.end())) {
    if (client->gone) continue;
    // The count rises by one each round. Without a reset, rounds one and two send pings and round
    // three disconnects.
    if (client->unansweredPings >= 2) {
      serverLogf("[session] {} left two pings unanswered: disconnecting",
                 text::quote(client->login));
      client->transport->disconnect();
      continue;
    }
    ++client->unansweredPings;
    send(*client, ping);
  }
}

void ChatService::sweepPresence() {
  for (RoomId room : presence_->sweep()) announceMembers(room);
}

void ChatService::rejoinCluster() {
  std::unordered_set<RoomId> rooms;
  // This also runs over a copy, because disconnected erases entries from online_.
  for (const auto& [user, client] : std::unordered_map(online_)) {
    const UserRecord record{.id = user, .login = client->login, .display = client->display};
    if (!presence_->claim(record)) {
      const auto holder = presence_->holderOf(user);
      // A claim that fails because another instance holds the user ends this session; if no one
      // holds the user or this instance does, the session keeps its room.
      if (holder && *holder != bus_->instance()) {
        disconnected(client);
        client->transport->disconnect();
        continue;
      }
    }
    // A roomId of 0 means the client is in no room.
    if (client->roomId != 0) {
      presence_->enter(user, client->roomId);
      rooms.insert(client->roomId);
    }
  }
  // The set makes each room's member list go out once, however many of its users came back.
  for (RoomId room : rooms) announceMembers(room);
}

void ChatService::shutdown() {
  for (const ClientPtr& client : std::vector(clients_.begin(), clients_.end())) {
    client->transport->disconnect();
  }
}

void ChatService::send(Client& client, const Message& msg) {
  if (auto frame = encodeForClients(msg)) client.transport->deliver(std::move(frame));
}

void ChatService::sendAll(const std::vector<ClientPtr>& clients, const Message& msg) {
  const auto frame = encodeForClients(msg);
  if (!frame) return;
  // Every client receives the same shared frame, encoded once.
  for (const ClientPtr& client : clients) client->transport->deliver(frame);
}

void ChatService::notice(Client& client, std::string text, std::string room) {
  send(client, Message{.Type = "system", .Room = std::move(room), .Text = std::move(text)});
}

void ChatService::refuse(Client& client, std::string code, std::string text) {
  send(client, Message{.Type = "error", .Text = std::move(text), .Code = std::move(code)});
}

bool ChatService::withinRate(Client& client, TokenBucket& bucket) {
  if (bucket.take()) return true;
  refuse(client, "rate_limited", "Слишком много запросов подряд, подождите немного");
  return false;
}

bool ChatService::withinAddressRate(Client& client, std::string_view kind, Rate rate) {
  // Addresses that have waited out their limits are forgotten, so the table stays small.
  constexpr std::size_t kForgetAbove = 10000;
  // Pruning happens only above 10000 entries and drops only full buckets, so buckets that are
  // still draining stay.
  if (addressBuckets_.size() > kForgetAbove) {
    std::erase_if(addressBuckets_, [](auto& entry) { return entry.second.full(); });
  }
  const std::string key = fmt::format("{} {}", kind, client.transport->peerAddress());
  // try_emplace keeps an existing bucket; `rate` is used only when a key is first added.
  auto [bucket, added] = addressBuckets_.try_emplace(key, rate);
  return withinRate(client, bucket->second);
}

}  // namespace plumo::server
