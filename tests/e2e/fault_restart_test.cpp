// The server crashes and comes back again and again under a client in a room: the client is
// back in the room after every cycle, and the cycles leave no threads or open files behind.
// PLUMO_RESTART_CYCLES sets the number of cycles (3 unless given; `make soak` runs 50).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "fault_client.hpp"

namespace plumo::e2e {
namespace {

int restartCycles() {
  const char* given = std::getenv("PLUMO_RESTART_CYCLES");
  const int cycles = given ? std::atoi(given) : 0;
  return cycles > 0 ? cycles : 3;
}

int entriesIn(const std::filesystem::path& dir) {
  std::error_code error;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator(dir, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++n;
  }
  return n;
}

struct Usage {
  int threads = 0;
  int files = 0;
};

Usage usageOf(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  return {entriesIn(proc / "task"), entriesIn(proc / "fd")};
}

std::string numbered(int cycle) {
  char text[32];
  std::snprintf(text, sizeof text, "cycle %03d", cycle);
  return text;
}

TEST(RestartCycles, ClientEndsInTheRoomEveryTimeWithoutGrowing) {
  const int cycles = restartCycles();
  TempDir root("plumo-restarts");
  auto server = std::make_unique<ServerProcess>(root.path());
  ASSERT_NE(server->port(), 0) << server->log();
  const int port = server->port();
  auto s = registeredClient(root.path() / "alice", server->address(), "alice", "Алиса");
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(createRoom(*s, "loop", ""));
  sendLine(*s, numbered(0));
  ASSERT_TRUE(s->waitForText("вы: " + numbered(0), kServerTimeout)) << s->screenText();

  // Counted from the end of the first cycle, once the client has made every thread and file
  // a reconnection needs.
  Usage before;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    server->crash();
    ASSERT_TRUE(s->waitForText(kLossLine, kServerTimeout)) << s->screenText();
    server = restartServer(root.path(), port);
    ASSERT_NE(server->port(), 0) << server->log();
    // The room's history replaces the list on the way back in: the loss line goes.
    ASSERT_TRUE(s->waitFor(
        [&] {
          return !s->find(kLossLine) && s->find("вы: " + numbered(cycle - 1)) &&
                 s->find(greeting("Алиса"));
        },
        kReconnectTimeout))
        << s->screenText();
    // The server takes a message from it in the room: it is a member there again. The focus
    // stayed in the input through the reconnection.
    sendLine(*s, numbered(cycle));
    ASSERT_TRUE(s->waitForText("вы: " + numbered(cycle), kServerTimeout)) << s->screenText();
    if (cycle == 1) before = usageOf(s->pid());
  }

  Usage after;
  // Threads of the last connection and its commands may take a moment to end.
  EXPECT_TRUE(s->waitFor(
      [&] {
        after = usageOf(s->pid());
        return after.threads <= before.threads && after.files <= before.files;
      },
      10s))
      << "threads " << before.threads << " -> " << after.threads << ", open files " << before.files
      << " -> " << after.files;
  std::printf("after %d cycles: threads %d -> %d, open files %d -> %d\n", cycles, before.threads,
              after.threads, before.files, after.files);
}

}  // namespace
}  // namespace plumo::e2e
