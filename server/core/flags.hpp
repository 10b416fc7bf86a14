#pragma once

#include <string>
#include <vector>

namespace plumo::server {

struct ServerFlags {
  std::string addr = "127.0.0.1:9000";  // -addr: where to listen
  std::string data = "data";            // -data: folder of the database, created if missing
  std::string postgres{};               // -db: a PostgreSQL connection string; empty: SQLite
  std::string cert{};                   // -cert: PEM certificate chain
  std::string key{};                    // -key: PEM private key
  int pingSeconds = 30;                 // -ping: seconds between pings
  int maxConns = 10000;                 // -max-conns: open connections at most
  int maxConnsPerAddr = 64;             // -max-conns-per-addr: from one address at most
  int loginSeconds = 30;                // -login-timeout: to log in after connecting
  int maxRooms = 100;                   // -max-rooms: rooms one user may own
  int messageRate = 10;                 // -msg-rate: messages per second of one user
  // -proxy-from: load balancers whose connections open with a PROXY protocol header
  std::vector<std::string> proxyFrom{};
};

enum class FlagsAction { run, exit0, exit2 };

struct ParsedFlags {
  ServerFlags values;
  FlagsAction action = FlagsAction::run;
  std::string output{};  // for standard error; empty when action is run
};

// Parses the arguments after the program name as Go's flag package does: one or two leading
// dashes, "-name value" or "-name=value", "--" ends the flags, the first non-flag argument ends
// parsing. `defaults` gives the values of flags that are not given.
ParsedFlags parseServerFlags(const std::vector<std::string>& args, ServerFlags defaults);

}  // namespace plumo::server
