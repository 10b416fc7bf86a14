// plumo-server: the reference chat server for the plumo client.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/flags.hpp"
#include "core/log.hpp"
#include "io/server.hpp"

namespace {

using plumo::server::Server;

// Reads operator commands ("close ROOM", "open ROOM") from standard input, one a line, until
// the input ends or `stop` is set.
void readOperatorConsole(Server& server, const std::atomic<bool>& stop) {
  std::string pending;
  char chunk[512];
  while (!stop) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 200) <= 0) continue;
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) return;
    pending.append(chunk, static_cast<std::size_t>(got));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      server.operatorCommand(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plumo::server;
  const ServerFlags defaults{.cert = PLUMO_DEV_CERT, .key = PLUMO_DEV_KEY};
  const ParsedFlags flags =
      parseServerFlags(std::vector<std::string>(argv + 1, argv + argc), defaults);
  if (flags.action != FlagsAction::run) {
    std::fputs(flags.output.c_str(), stderr);
    return flags.action == FlagsAction::exit0 ? 0 : 2;
  }
  const ServerConfig config{
      .addr = flags.values.addr,
      .dataDir = flags.values.data,
      .postgres = flags.values.postgres,
      .certFile = flags.values.cert,
      .keyFile = flags.values.key,
      .pingInterval = std::chrono::seconds(flags.values.pingSeconds),
      .session = {.loginDeadline = std::chrono::seconds(flags.values.loginSeconds)},
      .maxConnections = flags.values.maxConns,
      .maxConnectionsPerAddress = flags.values.maxConnsPerAddr,
      .balancers = flags.values.proxyFrom,
      .rates = {.messages = {.perSecond = double(flags.values.messageRate),
                             .burst = 3.0 * flags.values.messageRate}},
      .maxRoomsPerOwner = flags.values.maxRooms};
  // The database holds password hashes and the outbox recovery passwords: owner-only files.
  ::umask(077);
  // A peer or a log reader that goes away must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  const auto server = Server::start(config, error);
  if (!server) {
    serverLogf("[server] {}", error);
    return 1;
  }
  std::atomic<bool> stopConsole = false;
  std::thread console([&] { readOperatorConsole(*server, stopConsole); });
  server->run(true);
  stopConsole = true;
  console.join();
  return 0;
}
