/*
 * Builds what this instance shares with others: in-process bus and presence when no PostgreSQL
 * connection string was chosen; otherwise one database connection that the event bus and the
 * presence record both use.
 */
#include "core/cluster.hpp"

#include "core/pg_event_bus.hpp"
#include "core/pg_presence.hpp"

namespace plumo::server {

std::optional<Cluster> joinCluster(const StorageChoice& choice, std::string& error) {
  if (choice.postgres.empty()) {
    return Cluster{std::make_unique<LocalEventBus>(), std::make_unique<LocalPresence>()};
  }
  std::shared_ptr<PgConnection> db = PgConnection::open(choice.postgres, error);
  if (!db) return std::nullopt;
  auto bus = PgEventBus::open(choice.postgres, db, error);
  if (!bus) return std::nullopt;
  // Presence is keyed by the instance id the bus obtained.
  auto presence = std::make_unique<PgPresence>(db, bus->instance());
  return Cluster{std::move(bus), std::move(presence)};
}

}  // namespace plumo::server
