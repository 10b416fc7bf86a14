#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.hpp"

namespace plumo::server {

using UserId = std::int64_t;
using RoomId = std::int64_t;

struct UserRecord {
  UserId id = 0;
  std::string login{};
  std::string display{};  // empty: the login stands for it
  std::string email{};
  std::string passwordHash{};
  std::string pendingHash{};  // a recovery password not yet used; empty when none

  // The name other users see: the display name, or the login when that is empty.
  const std::string& shownName() const { return display.empty() ? login : display; }
};

struct RoomRecord {
  RoomId id = 0;
  std::string name{};
  UserId ownerId = 0;
  std::string passwordHash{};  // empty: no password
  bool closed = false;
};

// A room as a room list shows it to one user.
struct RoomListing {
  RoomId id = 0;
  std::string name{};
  std::string ownerName{};  // the owner's display name, or login when that is empty
  UserId ownerId = 0;
  bool closed = false;
  bool hasPassword = false;
  bool viewerModerates = false;
};

struct StoredMessage {
  std::int64_t id = 0;
  std::string from{};
  std::string display{};
  std::string text{};
  std::string time{};
};

struct HistoryPage {
  std::vector<StoredMessage> messages{};  // oldest first
  bool hasMore = false;
};

enum class NewUserOutcome { added, loginTaken, emailTaken, failed };

// Everything the server keeps: users, rooms, memberships, moderators, bans and messages, in
// one SQLite database. Logins and room names are unique under nameKey(), e-mails without regard
// to letter case. A name stored before its key was computed this way, and now sharing its key
// with an older one, is found by its exact spelling only.
class ChatStore {
 public:
  static std::optional<ChatStore> open(const std::string& file, std::string& error);

  // Users.
  NewUserOutcome addUser(std::string_view login, std::string_view display, std::string_view email,
                         std::string_view passwordHash);
  std::optional<UserRecord> userByLogin(std::string_view login);
  std::optional<UserRecord> userByEmail(std::string_view email);
  std::optional<UserRecord> userById(UserId id);
  bool setDisplay(UserId id, std::string_view display);
  // Sets the password and forgets any pending recovery password.
  bool setPasswordHash(UserId id, std::string_view hash);
  bool setPendingHash(UserId id, std::string_view hash);

  // Rooms.
  std::optional<RoomId> addRoom(std::string_view name, UserId owner, std::string_view hash);
  std::optional<RoomRecord> roomByName(std::string_view name);
  std::optional<RoomRecord> roomById(RoomId id);
  // Every room (or only those `viewer` owns or has entered) by name, in one query; at most
  // `limit` of them.
  enum class Rooms { all, viewers };
  std::vector<RoomListing> roomListing(UserId viewer, Rooms which, int limit);
  int roomsOwnedBy(UserId owner);
  // False when another room has that name already (or on failure).
  bool renameRoom(RoomId id, std::string_view name);
  bool setRoomPassword(RoomId id, std::string_view hash);
  bool setRoomClosed(RoomId id, bool closed);
  bool deleteRoom(RoomId id);

  // Memberships, moderators and bans: sets of (room, user) pairs.
  enum class Relation { member, moderator, ban };
  bool add(Relation relation, RoomId room, UserId user);
  bool remove(Relation relation, RoomId room, UserId user);
  bool has(Relation relation, RoomId room, UserId user);
  std::vector<UserId> usersWith(Relation relation, RoomId room);

  // Messages. Ids rise with time and are never reused.
  std::optional<std::int64_t> addRoomMessage(RoomId room, const UserRecord& author,
                                             std::string_view text, std::string_view time);
  std::optional<std::int64_t> addDirectMessage(const UserRecord& author, UserId to,
                                               std::string_view text, std::string_view time);
  // Up to `limit` messages of the room with ids below `beforeId` (the newest when 0).
  HistoryPage roomHistory(RoomId room, std::int64_t beforeId, int limit);

 private:
  explicit ChatStore(Database db) : db_(std::move(db)) {}
  bool rekeyNames();
  bool change(std::string_view sql, std::int64_t id, std::string_view value);

  Database db_;
};

// The key of a name stored under an older key that is now another name's: unlike nameKey(), it
// is found only by the exact spelling.
std::string exactNameKey(std::string_view name);

}  // namespace plumo::server
