/*
 * Declares the ChatStore kept in PostgreSQL. Instances come only from open, which connects and
 * migrates the schema first, because the constructor is private. Every operation goes through the
 * single PgConnection held in db_. oneUser and oneRoom append a WHERE fragment with one parameter
 * to fixed column lists, and insertedId runs an INSERT … RETURNING id and reads its single row.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/chat_store.hpp"
#include "core/pg_connection.hpp"

namespace plumo::server {

// The store in a PostgreSQL database that several server processes share. Uniqueness is left
// to the database's constraints, so that two processes adding the same name at once cannot
// both succeed; every change is one statement.
class PgChatStore final : public ChatStore {
 public:
  // Connects and creates or upgrades the tables.
  static std::unique_ptr<PgChatStore> open(const std::string& conninfo, std::string& error);

  NewUserOutcome addUser(std::string_view login, std::string_view display, std::string_view email,
                         std::string_view passwordHash) override;
  // Looked up by nameKey, so logins that differ only in case or Unicode normal form find the same
  // user.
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
  // Private, so that a store never exists over a database whose schema has not been migrated.
  explicit PgChatStore(std::unique_ptr<PgConnection> db) : db_(std::move(db)) {}
  // where is a fixed SQL fragment from this class, with $1 as its only placeholder.
  std::optional<UserRecord> oneUser(std::string_view where, PgParam key);
  std::optional<RoomRecord> oneRoom(std::string_view where, PgParam key);
  // nullopt unless the statement yields exactly one row; the id is read from column 0.
  std::optional<std::int64_t> insertedId(std::string_view sql, const std::vector<PgParam>& params);

  // The connection's run and script hold its mutex for each statement, so calls from several
  // threads are serialised on this one connection.
  std::unique_ptr<PgConnection> db_;
};

}  // namespace plumo::server
