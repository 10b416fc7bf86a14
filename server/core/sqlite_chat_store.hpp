#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/chat_store.hpp"
#include "core/sqlite_database.hpp"

namespace plumo::server {

// The store in one SQLite database file. A name stored before its key was computed as
// nameKey() does, and now sharing its key with an older one, is found by its exact spelling
// only.
class SqliteChatStore final : public ChatStore {
 public:
  static std::unique_ptr<SqliteChatStore> open(const std::string& file, std::string& error);

  NewUserOutcome addUser(std::string_view login, std::string_view display, std::string_view email,
                         std::string_view passwordHash) override;
  std::optional<UserRecord> userByLogin(std::string_view login) override;
  std::optional<UserRecord> userByEmail(std::string_view email) override;
  std::optional<UserRecord> userById(UserId id) override;
  bool setDisplay(UserId id, std::string_view display) override;
  bool setPasswordHash(UserId id, std::string_view hash) override;
  bool setPendingHash(UserId id, std::string_view hash) override;

  std::optional<RoomId> addRoom(std::string_view name, UserId owner,
                                std::string_view hash) override;
  std::optional<RoomRecord> roomByName(std::string_view name) override;
  std::optional<RoomRecord> roomById(RoomId id) override;
  std::vector<RoomListing> roomListing(UserId viewer, Rooms which, int limit) override;
  int roomsOwnedBy(UserId owner) override;
  bool renameRoom(RoomId id, std::string_view name) override;
  bool setRoomPassword(RoomId id, std::string_view hash) override;
  bool setRoomClosed(RoomId id, bool closed) override;
  bool deleteRoom(RoomId id) override;

  bool add(Relation relation, RoomId room, UserId user) override;
  bool remove(Relation relation, RoomId room, UserId user) override;
  bool has(Relation relation, RoomId room, UserId user) override;
  std::vector<UserId> usersWith(Relation relation, RoomId room) override;

  std::optional<std::int64_t> addRoomMessage(RoomId room, const UserRecord& author,
                                             std::string_view text, std::string_view time) override;
  std::optional<std::int64_t> addDirectMessage(const UserRecord& author, UserId to,
                                               std::string_view text,
                                               std::string_view time) override;
  HistoryPage roomHistory(RoomId room, std::int64_t beforeId, int limit) override;
  std::optional<StoredMessage> messageById(std::int64_t id) override;

 private:
  explicit SqliteChatStore(Database db) : db_(std::move(db)) {}
  bool rekeyNames();
  bool change(std::string_view sql, std::int64_t id, std::string_view value);

  Database db_;
};

// The key of a name stored under an older key that is now another name's: unlike nameKey(), it
// is found only by the exact spelling.
std::string exactNameKey(std::string_view name);

}  // namespace plumo::server
