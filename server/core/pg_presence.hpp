#pragma once

#include <memory>

#include "core/pg_connection.hpp"
#include "core/presence.hpp"

namespace plumo::server {

// Presence in the sessions table of a PostgreSQL database that several instances share. Only
// the sessions of live instances count (the live_sessions view); sweep() removes the others.
class PgPresence final : public Presence {
 public:
  PgPresence(std::shared_ptr<PgConnection> db, InstanceId instance)
      : db_(std::move(db)), instance_(instance) {}

  bool claim(const UserRecord& user) override;
  void take(const UserRecord& user) override;
  void release(UserId user) override;
  void enter(UserId user, RoomId room) override;
  void renamed(UserId, std::string_view) override {}  // names are read from the users table

  std::optional<InstanceId> holderOf(UserId user) override;
  RoomId roomOf(UserId user) override;
  std::vector<PresentUser> presentIn(RoomId room) override;
  std::unordered_map<RoomId, std::int64_t> presentCounts() override;
  std::vector<UserId> onlineAmong(const std::vector<UserId>& users) override;
  std::vector<RoomId> sweep() override;

 private:
  std::shared_ptr<PgConnection> db_;
  InstanceId instance_;
};

}  // namespace plumo::server
