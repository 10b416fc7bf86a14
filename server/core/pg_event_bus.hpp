#pragma once

#include <memory>
#include <string>

#include "core/event_bus.hpp"
#include "core/pg_connection.hpp"

namespace plumo::server {

// Events through the database's notifications: published on a shared connection, received on
// one that listens and whose socket the network loop watches. The database hands notifications
// to every listener in the order their transactions committed, so every instance sees one
// order. The listening connection also keeps this instance alive in the others' eyes (see the
// instances table): when the process dies, so does the connection.
class PgEventBus final : public EventBus {
 public:
  // Listens and registers this instance; `publisher` is a connection to the same database.
  static std::unique_ptr<PgEventBus> open(const std::string& conninfo,
                                          std::shared_ptr<PgConnection> publisher,
                                          std::string& error);
  // Leaves the instances table, and with it this instance's sessions.
  ~PgEventBus() override;

  InstanceId instance() const override { return instance_; }
  void publish(std::vector<ClusterEvent> events) override;
  std::optional<std::int64_t> addRoomMessage(ChatStore& store, ClusterEvent event,
                                             const UserRecord& author, std::string_view text,
                                             std::string_view time) override;
  int watchedSocket() const override;
  bool receive() override;
  bool reopen() override;

 private:
  PgEventBus(std::string conninfo, std::shared_ptr<PgConnection> publisher)
      : conninfo_(std::move(conninfo)), publisher_(std::move(publisher)) {}
  bool listen(std::string& error);

  std::string conninfo_;
  std::shared_ptr<PgConnection> publisher_;
  std::unique_ptr<PgConnection> listener_;
  InstanceId instance_ = 0;
};

}  // namespace plumo::server
