#pragma once

#include <memory>
#include <string>

#include "core/event_bus.hpp"
#include "core/presence.hpp"
#include "core/storage.hpp"

namespace plumo::server {

// What an instance shares with the others on the same data: the events its clients must hear
// and who is online where. With SQLite an instance has the data to itself, and both stay in
// the process.
struct Cluster {
  std::unique_ptr<EventBus> bus;
  std::unique_ptr<Presence> presence;
};

// Nothing, with `error` set, when the database cannot be reached.
std::optional<Cluster> joinCluster(const StorageChoice& choice, std::string& error);

}  // namespace plumo::server
