#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/chat_store.hpp"
#include "core/client.hpp"
#include "core/cluster.hpp"
#include "core/login_throttle.hpp"
#include "core/rate_limit.hpp"
#include "core/runtime.hpp"
#include "protocol/message.hpp"

namespace plumo::server {

struct ServiceOptions {
  std::string outboxPath{};  // where recovery passwords are "mailed"
  // How long a newer login waits for the older session of the same user to answer a ping.
  std::chrono::milliseconds takeoverWait{2000};
  RateLimits rates{};
  int maxRoomsPerOwner = 100;
};

// No list a client asks for (rooms) is answered with more than this; the longest other answer,
// a page of history, stays below it.
inline constexpr std::size_t kMaxListBytes = std::size_t{1} << 20;
// More rooms than fit in that are not even looked up.
inline constexpr int kMaxListedRooms = 20000;

// The chat rules: accounts, rooms, messages and administration, over the store and the
// connected clients. Runs on the network thread only.
//
// What other clients must hear of is published on the cluster's bus, and each instance hands
// an event to its own clients when the bus brings it back: with several instances on one
// database, every client hears of everything, in the same order.
class ChatService {
 public:
  // `reader` is a second connection to the same database, for lookups done off the network
  // thread.
  ChatService(std::unique_ptr<ChatStore> store, std::shared_ptr<ChatStore> reader, Cluster cluster,
              Runtime& runtime, ServiceOptions options);
  ChatService(const ChatService&) = delete;

  ClientPtr connect(std::shared_ptr<Transport> transport);
  void receive(const ClientPtr& client, protocol::Message msg);
  void disconnected(const ClientPtr& client);

  // Pings every client; a client that left two pings unanswered is disconnected.
  void pingAll();
  // One line of the operator's console ("close ROOM", "open ROOM"); returns the answer.
  std::string operatorCommand(std::string_view line);
  // Disconnects everybody.
  void shutdown();
  // Forgets the sessions of instances that died, telling the rooms they were in.
  void sweepPresence();
  // Records this instance's sessions again once its link to the others is back: meanwhile they
  // may have taken it for dead and forgotten them. A user who logged in elsewhere meanwhile
  // keeps that newer session.
  void rejoinCluster();
  // The bus whose events this service receives, for the network loop to watch.
  EventBus& bus() { return *bus_; }

 private:
  using Handler = void (ChatService::*)(const ClientPtr&, protocol::Message&);
  static const std::unordered_map<std::string_view, Handler>& handlers();

  // Accounts.
  void handleAuth(const ClientPtr& client, protocol::Message& msg);
  void handleLogin(const ClientPtr& client, protocol::Message& msg);
  void checkLogin(const ClientPtr& client, const std::string& login, const std::string& password);
  // Runs `check` once the guessing throttle lets an attempt on `key` through.
  void afterTurn(const ClientPtr& client, const std::string& key, std::function<void()> check);
  void handleForgotPassword(const ClientPtr& client, protocol::Message& msg);
  void handleSetDisplay(const ClientPtr& client, protocol::Message& msg);
  void handleChangePassword(const ClientPtr& client, protocol::Message& msg);
  void handleLogout(const ClientPtr& client, protocol::Message& msg);
  void handlePong(const ClientPtr& client, protocol::Message& msg);
  void finishLogin(const ClientPtr& client, const UserRecord& user);
  void probeOlderSession(const ClientPtr& client, const ClientPtr& older, const UserRecord& user);
  void probeRemoteSession(const ClientPtr& client, InstanceId holder, const UserRecord& user);
  void settleRemoteProbe(UserId user, bool answered);
  void logIn(const ClientPtr& client, const UserRecord& user, std::string_view answerType);
  bool sendNewPassword(const UserRecord& user, std::string_view password, std::string_view hash);

  // Rooms.
  void handleCreateRoom(const ClientPtr& client, protocol::Message& msg);
  void handleJoinRoom(const ClientPtr& client, protocol::Message& msg);
  void handleListRooms(const ClientPtr& client, protocol::Message& msg);
  void handleListMyRooms(const ClientPtr& client, protocol::Message& msg);
  void handleEditRoom(const ClientPtr& client, protocol::Message& msg);
  void handleDeleteRoom(const ClientPtr& client, protocol::Message& msg);
  void createRoom(const ClientPtr& client, const std::string& name, const std::string& hash);
  void checkRoomPassword(const ClientPtr& client, const RoomRecord& room,
                         const std::string& password, std::array<std::string, 2> throttleKeys);
  // Refuses a banned user, or anyone but the owner when the room is closed.
  bool refusedEntry(Client& client, const RoomRecord& room);
  void enterRoom(const ClientPtr& client, const RoomRecord& room);
  void leaveRoom(Client& client);
  void renameRoom(const ClientPtr& client, const RoomRecord& room, std::string_view newName);
  void setRoomPassword(const ClientPtr& client, const RoomRecord& room, std::string_view hash);

  // Chat.
  void handleRoomMsg(const ClientPtr& client, protocol::Message& msg);
  void handleDirectMsg(const ClientPtr& client, protocol::Message& msg);
  void handleTyping(const ClientPtr& client, protocol::Message& msg);
  void handleHistoryRequest(const ClientPtr& client, protocol::Message& msg);
  bool mayReadHistory(Client& client, const RoomRecord& room);

  // Administration.
  void handleKick(const ClientPtr& client, protocol::Message& msg);
  void handleBan(const ClientPtr& client, protocol::Message& msg);
  void handleUnban(const ClientPtr& client, protocol::Message& msg);
  void handleListBans(const ClientPtr& client, protocol::Message& msg);
  void handleAddModerator(const ClientPtr& client, protocol::Message& msg);
  void handleRemoveModerator(const ClientPtr& client, protocol::Message& msg);
  struct AdminAction {
    RoomRecord room{};
    UserRecord target{};
  };
  std::optional<RoomRecord> roomForAdmin(Client& client, const protocol::Message& msg,
                                         bool ownerOnly);
  std::optional<AdminAction> adminAction(Client& client, const protocol::Message& msg,
                                         bool ownerOnly);
  bool removeFromRoom(const RoomRecord& room, UserId user);

  // Events from the bus, for this instance's clients.
  void deliver(const ClusterEvent& event);
  void deliverRoomMessage(const ClusterEvent& event);
  void deliverDirectMessage(const ClusterEvent& event);
  void deliverTyping(const ClusterEvent& event);
  void deliverKick(const ClusterEvent& event);
  void deliverRoomChange(const ClusterEvent& event);
  void deliverDeletion(const ClusterEvent& event);
  void answerProbe(const ClusterEvent& event);
  void yieldSession(const ClusterEvent& event);
  // The room's event to its online members here, and to `also` when online here.
  void tellRoom(RoomId room, const protocol::Message& msg, UserId also = 0);

  // Lookups and views.
  std::optional<RoomRecord> existingRoom(Client& client, std::string_view name);
  // This instance's clients.
  std::vector<ClientPtr> presentIn(RoomId room) const;
  std::vector<ClientPtr> onlineMembersOf(RoomId room);
  ClientPtr onlineSession(UserId user) const;
  std::string ownerName(const RoomRecord& room);
  // Room lists are looked up in one query, off the network thread but for the one a login
  // answer carries, and stop at kMaxListBytes.
  std::vector<protocol::RoomInfo> roomInfos(std::vector<RoomListing> rooms, UserId viewer);
  void sendRoomList(const ClientPtr& client, ChatStore::Rooms which);
  protocol::Message membersMessage(const RoomRecord& room);
  // Every instance sends the room's member list to the clients present.
  void announceMembers(RoomId room);

  // Sending.
  // Sends nothing larger than a client accepts (the bounds above keep everything far below).
  void send(Client& client, const protocol::Message& msg);
  void sendAll(const std::vector<ClientPtr>& clients, const protocol::Message& msg);
  void notice(Client& client, std::string text, std::string room = {});
  void refuse(Client& client, std::string code, std::string text);
  // Takes a token of `bucket`, or refuses the request as coming too often.
  bool withinRate(Client& client, TokenBucket& bucket);
  // The same for what is limited per address: `kind` names the limit.
  bool withinAddressRate(Client& client, std::string_view kind, Rate rate);
  // Runs `work` off the network thread while the client's later requests wait.
  template <class Work, class Done>
  void offloadFor(const ClientPtr& client, Work work, Done done);

  std::unique_ptr<ChatStore> store_;
  std::shared_ptr<ChatStore> reader_;
  std::unique_ptr<EventBus> bus_;
  std::unique_ptr<Presence> presence_;
  Runtime& runtime_;
  ServiceOptions options_;
  std::unordered_set<ClientPtr> clients_;
  std::unordered_map<UserId, ClientPtr> online_;
  std::unordered_map<RoomId, std::vector<ClientPtr>> present_;   // in order of entering
  std::unordered_map<std::string, TokenBucket> addressBuckets_;  // by kind and address
  LoginThrottle guesses_;
  // Newer logins waiting to learn whether the older session on another instance is alive.
  struct RemoteProbe {
    ClientPtr client;
    UserRecord user;
    InstanceId holder = 0;
  };
  std::unordered_map<UserId, RemoteProbe> remoteProbes_;
};

// A batch of a room's messages as "history" or "history_before" carries it.
protocol::Message historyMessage(std::string type, const RoomRecord& room, HistoryPage page);

template <class Work, class Done>
void ChatService::offloadFor(const ClientPtr& client, Work work, Done done) {
  client->transport->holdInput(true);
  offloadValue(runtime_, std::move(work), [client, done = std::move(done)](auto value) mutable {
    if (client->gone) return;
    client->transport->holdInput(false);
    done(std::move(value));
  });
}

}  // namespace plumo::server
