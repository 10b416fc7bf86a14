#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Everything the server keeps: users, rooms, memberships, moderators, bans and messages. Logins
// and room names are unique under nameKey(), e-mails without regard to letter case; every
// identifier comes from the database. One object is used by one thread at a time.
class ChatStore {
 public:
  virtual ~ChatStore() = default;

  // Users.
  virtual NewUserOutcome addUser(std::string_view login, std::string_view display,
                                 std::string_view email, std::string_view passwordHash) = 0;
  virtual std::optional<UserRecord> userByLogin(std::string_view login) = 0;
  virtual std::optional<UserRecord> userByEmail(std::string_view email) = 0;
  virtual std::optional<UserRecord> userById(UserId id) = 0;
  virtual bool setDisplay(UserId id, std::string_view display) = 0;
  // Sets the password and forgets any pending recovery password.
  virtual bool setPasswordHash(UserId id, std::string_view hash) = 0;
  virtual bool setPendingHash(UserId id, std::string_view hash) = 0;

  // Rooms.
  // Nothing when the name is taken (or on failure).
  virtual std::optional<RoomId> addRoom(std::string_view name, UserId owner,
                                        std::string_view hash) = 0;
  virtual std::optional<RoomRecord> roomByName(std::string_view name) = 0;
  virtual std::optional<RoomRecord> roomById(RoomId id) = 0;
  // Every room (or only those `viewer` owns or has entered) by name key, in one query; at most
  // `limit` of them.
  enum class Rooms { all, viewers };
  virtual std::vector<RoomListing> roomListing(UserId viewer, Rooms which, int limit) = 0;
  virtual int roomsOwnedBy(UserId owner) = 0;
  // False when another room has that name already (or on failure).
  virtual bool renameRoom(RoomId id, std::string_view name) = 0;
  virtual bool setRoomPassword(RoomId id, std::string_view hash) = 0;
  virtual bool setRoomClosed(RoomId id, bool closed) = 0;
  virtual bool deleteRoom(RoomId id) = 0;

  // Memberships, moderators and bans: sets of (room, user) pairs.
  enum class Relation { member, moderator, ban };
  virtual bool add(Relation relation, RoomId room, UserId user) = 0;
  virtual bool remove(Relation relation, RoomId room, UserId user) = 0;
  virtual bool has(Relation relation, RoomId room, UserId user) = 0;
  virtual std::vector<UserId> usersWith(Relation relation, RoomId room) = 0;

  // Messages. Ids rise with time and are never reused.
  virtual std::optional<std::int64_t> addRoomMessage(RoomId room, const UserRecord& author,
                                                     std::string_view text,
                                                     std::string_view time) = 0;
  virtual std::optional<std::int64_t> addDirectMessage(const UserRecord& author, UserId to,
                                                       std::string_view text,
                                                       std::string_view time) = 0;
  // Up to `limit` messages of the room with ids below `beforeId` (the newest when 0).
  virtual HistoryPage roomHistory(RoomId room, std::int64_t beforeId, int limit) = 0;
  // One message, of a room or direct.
  virtual std::optional<StoredMessage> messageById(std::int64_t id) = 0;
};

}  // namespace plumo::server
