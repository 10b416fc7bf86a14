#pragma once

#include <chrono>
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
  // The longest message taken before login (a registration with every field full is under
  // 3 KiB) and after it (a 500-character text with every character escaped is under 4 KiB).
  std::size_t preLoginMessageBytes = std::size_t{8} << 10;
  std::size_t messageBytes = std::size_t{32} << 10;
  // A connection that has not logged in by then is closed, whatever it sends meanwhile.
  std::chrono::milliseconds loginDeadline{30000};
};

}  // namespace plumo::server
