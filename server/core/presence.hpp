#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/chat_store.hpp"
#include "core/cluster_event.hpp"

namespace plumo::server {

struct PresentUser {
  UserId id = 0;
  std::string login{};
  std::string display{};  // empty: the login stands for it

  bool operator==(const PresentUser&) const = default;
};

// Who is logged in, on which instance, and in which room, over every instance sharing the
// data. A user has one session at most. The changes are this instance's own sessions; the
// questions are answered for all instances, and the sessions of an instance that died stop
// counting.
class Presence {
 public:
  virtual ~Presence() = default;

  // Records a session of the user on this instance; false, recording nothing, when a session
  // of the user is held already.
  virtual bool claim(const UserRecord& user) = 0;
  // Records the session here whatever held it before.
  virtual void take(const UserRecord& user) = 0;
  // Forgets this instance's session of the user (a session taken over since stays).
  virtual void release(UserId user) = 0;
  // This instance's session of the user is now in `room` (0: in none).
  virtual void enter(UserId user, RoomId room) = 0;
  // The user's display name changed.
  virtual void renamed(UserId user, std::string_view display) = 0;

  // The instance holding the user's session.
  virtual std::optional<InstanceId> holderOf(UserId user) = 0;
  // The room the user's session is in; 0 when offline or in none.
  virtual RoomId roomOf(UserId user) = 0;
  // The users in the room, in the order they entered.
  virtual std::vector<PresentUser> presentIn(RoomId room) = 0;
  // How many users each room that has any holds.
  virtual std::unordered_map<RoomId, std::int64_t> presentCounts() = 0;
  // Those of `users` who are online.
  virtual std::vector<UserId> onlineAmong(const std::vector<UserId>& users) = 0;
  // Forgets the sessions of instances that died; the rooms they were in.
  virtual std::vector<RoomId> sweep() = 0;
};

// The sessions of one instance alone, kept in memory.
class LocalPresence final : public Presence {
 public:
  bool claim(const UserRecord& user) override;
  void take(const UserRecord& user) override;
  void release(UserId user) override;
  void enter(UserId user, RoomId room) override;
  void renamed(UserId user, std::string_view display) override;

  std::optional<InstanceId> holderOf(UserId user) override;
  RoomId roomOf(UserId user) override;
  std::vector<PresentUser> presentIn(RoomId room) override;
  std::unordered_map<RoomId, std::int64_t> presentCounts() override;
  std::vector<UserId> onlineAmong(const std::vector<UserId>& users) override;
  std::vector<RoomId> sweep() override { return {}; }

 private:
  struct Session {
    PresentUser user{};
    RoomId room = 0;
  };
  void leave(UserId user);

  std::unordered_map<UserId, Session> sessions_;
  std::unordered_map<RoomId, std::vector<UserId>> rooms_;  // in order of entering
};

}  // namespace plumo::server
