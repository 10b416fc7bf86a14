#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rate_limit.hpp"
#include "io/session_limits.hpp"

namespace plumo::server {

struct ServerConfig {
  std::string addr = "127.0.0.1:9000";  // host:port or [ipv6]:port; port 0 picks a free one
  std::string dataDir{};                // created if missing
  std::string postgres{};               // a libpq connection string; empty: SQLite in dataDir
  std::string certFile{};
  std::string keyFile{};
  std::chrono::milliseconds pingInterval{30000};
  std::chrono::milliseconds takeoverWait{2000};
  // How often the sessions of other instances that died are looked for (with PostgreSQL).
  std::chrono::milliseconds sweepInterval{3000};
  SessionLimits session{};
  // Open connections at most, in all and from one address; the total is also kept under the
  // process's descriptor limit.
  int maxConnections = 10000;
  int maxConnectionsPerAddress = 64;
  // Load balancers (IP addresses) whose every connection opens with a PROXY protocol header
  // naming the client: the limits per address then apply to the client's address.
  std::vector<std::string> balancers{};
  RateLimits rates{};
  int maxRoomsPerOwner = 100;
};

// The chat server: a TLS listener (TLS 1.2 or later) whose sessions, timers and chat rules all
// run on one network thread, with a small pool for password hashing.
class Server {
 public:
  // Opens the database, loads the certificate and key and starts listening; nothing, with
  // `error` set, when any of that fails.
  static std::unique_ptr<Server> start(const ServerConfig& config, std::string& error);
  ~Server();

  std::uint16_t port() const;
  // Serves until stop(), or until SIGINT or SIGTERM when `untilSignalled`.
  void run(bool untilSignalled = false);
  // Closes every connection and makes run() return. Safe from any thread.
  void stop();
  // One operator console line; the answer goes to the log. Safe from any thread.
  void operatorCommand(std::string line);

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plumo::server
