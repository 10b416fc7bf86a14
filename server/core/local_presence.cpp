/*
 * Tracks, inside one process, which users have a session and which room each is in, keeping two
 * maps in step: sessions_ holds each user's shown names and current room (0 for none), and rooms_
 * lists the users in each room. Every move out of a room goes through leave, which resets the
 * session's room and drops a room's entry once it is empty; this keeps every user listed in rooms_
 * present in sessions_, which presentIn relies on when it calls at.
 */
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/presence.hpp"

namespace plumo::server {

// claim refuses a user who already has a session, while take replaces an existing one.
bool LocalPresence::claim(const UserRecord& user) {
  if (sessions_.contains(user.id)) return false;
  take(user);
  return true;
}

void LocalPresence::take(const UserRecord& user) {
  // Leaving first removes the user from any room's list, so replacing the session cannot leave a
  // stale entry in rooms_.
  leave(user.id);
  sessions_[user.id] = Session{PresentUser{user.id, user.login, user.display}};
}

void LocalPresence::release(UserId user) {
  // leave needs the session to find the room, so it must run before the erase.
  leave(user);
  sessions_.erase(user);
}

void LocalPresence::enter(UserId user, RoomId room) {
  const auto session = sessions_.find(user);
  if (session == sessions_.end()) return;
  // Entering the room the user is already in removes and re-adds them, moving them to the end of
  // that room's list.
  leave(user);
  session->second.room = room;
  // Room 0 means no room, so it never gets an entry in rooms_.
  if (room != 0) rooms_[room].push_back(user);
}

void LocalPresence::renamed(UserId user, std::string_view display) {
  const auto session = sessions_.find(user);
  if (session != sessions_.end()) session->second.user.display = display;
}

void LocalPresence::leave(UserId user) {
  const auto session = sessions_.find(user);
  if (session == sessions_.end() || session->second.room == 0) return;
  // exchange reads the room and resets the session's room to 0 in one step.
  const RoomId room = std::exchange(session->second.room, 0);
  auto& present = rooms_[room];
  std::erase(present, user);
  if (present.empty()) rooms_.erase(room);
}

std::optional<InstanceId> LocalPresence::holderOf(UserId user) {
  if (!sessions_.contains(user)) return std::nullopt;
  // With a single process, every held session belongs to kSoleInstance.
  return kSoleInstance;
}

RoomId LocalPresence::roomOf(UserId user) {
  const auto session = sessions_.find(user);
  return session == sessions_.end() ? 0 : session->second.room;
}

std::vector<PresentUser> LocalPresence::presentIn(RoomId room) {
  std::vector<PresentUser> present;
  const auto found = rooms_.find(room);
  if (found == rooms_.end()) return present;
  for (UserId user : found->second) present.push_back(sessions_.at(user).user);
  return present;
}

std::unordered_map<RoomId, std::int64_t> LocalPresence::presentCounts() {
  std::unordered_map<RoomId, std::int64_t> counts;
  for (const auto& [room, users] : rooms_) counts[room] = static_cast<std::int64_t>(users.size());
  return counts;
}

std::vector<UserId> LocalPresence::onlineAmong(const std::vector<UserId>& users) {
  std::vector<UserId> online;
  std::copy_if(users.begin(), users.end(), std::back_inserter(online),
               [this](UserId user) { return sessions_.contains(user); });
  return online;
}

}  // namespace plumo::server
