#pragma once

#include <cstddef>

namespace plumo::server {

// What one connection may cost the server.
struct SessionLimits {
  // Above this much unsent output the client's further requests wait until it has read some:
  // a client that asks much and reads little only ever holds this much of the server's memory.
  std::size_t outputPauseBytes = std::size_t{1} << 20;
  // Output for a client this far behind (other members' messages keep coming while its
  // requests wait) means it has stopped reading: it is dropped.
  std::size_t outputDropBytes = std::size_t{16} << 20;
  // Requests of one client handled in one turn before the other clients get theirs.
  int requestsPerTurn = 8;
};

}  // namespace plumo::server
