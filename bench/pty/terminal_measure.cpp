// The client as a user runs it: the real binary in a pseudo-terminal, against plumo-server.
// Measures the start-up time to the first complete menu frame, the idle cost of the menu and
// of the chat screen (bytes written to the terminal and CPU time), a burst of room messages
// from a second user, and the resident memory with a long history. Needs a Secret Service
// (run it through tests/integration/keyring/with_keyring.sh inside dbus-run-session).
//
//   terminal_measure [startup|idle|burst]...   (all of them without arguments)
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "flooder.hpp"
#include "harness.hpp"
#include "platform/log.hpp"
#include "process_stats.hpp"
#include "server_process.hpp"

namespace plumo::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::Session;

constexpr int kStartupRuns = 20;
constexpr auto kIdlePeriod = 10s;
constexpr std::int64_t kBurst = 20'000;
constexpr std::int64_t kLongHistory = 100'000;
constexpr std::int64_t kFillStep = 500;
constexpr int kRows = 50;
constexpr int kCols = 120;
constexpr std::string_view kRoom = "flood";

double millis(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::vector<std::pair<std::string, std::string>> sessionEnv() {
  std::vector<std::pair<std::string, std::string>> env;
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus);
  }
  return env;
}

std::unique_ptr<Session> launch(std::vector<std::string> args, int rows, int cols) {
  args.insert(args.begin(), {"-profile-dir", "profiles"});
  std::string error;
  auto s = Session::start(
      {.program = PLUMO_BINARY, .args = args, .rows = rows, .cols = cols, .env = sessionEnv()},
      &error);
  if (!s) fmt::print(stderr, "cannot start plumo: {}\n", error);
  return s;
}

// The menu box is drawn top to bottom; its last row carries the bottom-right corner.
bool menuComplete(const Session& s) {
  return s.find("Выход") && s.find("╯");
}

struct Idle {
  double bytesPerSecond = 0;
  double cpuPercent = 0;
};

// After a second to settle, the bytes written and the CPU used over the idle period.
std::optional<Idle> measureIdle(Session& s) {
  s.idle(1s);
  std::optional<pid_t> pid = childNamed("plumo");
  if (!pid) return std::nullopt;
  std::optional<std::chrono::nanoseconds> before = cpuTime(*pid);
  const Clock::time_point start = Clock::now();
  const std::size_t bytes = s.idle(kIdlePeriod);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::optional<std::chrono::nanoseconds> after = cpuTime(*pid);
  if (!before || !after) return std::nullopt;
  const double cpu = std::chrono::duration<double>(*after - *before).count();
  return Idle{static_cast<double>(bytes) / seconds, 100 * cpu / seconds};
}

bool startup() {
  std::vector<double> runs;
  for (int i = 0; i < kStartupRuns; ++i) {
    const Clock::time_point start = Clock::now();
    auto s = launch({}, 24, 80);
    if (!s || !s->waitFor([&] { return menuComplete(*s); }, 15s)) {
      fmt::print("startup: the menu did not appear\n");
      return false;
    }
    runs.push_back(millis(Clock::now() - start));
  }
  std::sort(runs.begin(), runs.end());
  fmt::print(
      "startup: first complete menu frame, median of {} runs: {:.1f} ms (min {:.1f}, max {:.1f})\n",
      runs.size(), runs[runs.size() / 2], runs.front(), runs.back());
  return true;
}

bool idleMenu() {
  auto s = launch({}, kRows, kCols);
  if (!s || !s->waitFor([&] { return menuComplete(*s); }, 15s)) return false;
  std::optional<Idle> idle = measureIdle(*s);
  if (!idle) return false;
  fmt::print("idle, main menu: {:.0f} B/s written, CPU {:.2f} % of one core over {} s\n",
             idle->bytesPerSecond, idle->cpuPercent, kIdlePeriod.count());
  return true;
}

// A client registered as `login` on the server, in the room kRoom it created, with the
// message input focused.
std::unique_ptr<Session> clientInRoom(const e2e::ServerProcess& server, std::string_view login) {
  auto s = launch({}, kRows, kCols);
  if (!s) return nullptr;
  auto reached = [&](std::string_view text, std::chrono::milliseconds timeout = 20s) {
    if (s->waitForText(text, timeout)) return true;
    fmt::print("the client did not show \"{}\":\n{}\n", text, s->screenText());
    return false;
  };
  if (!reached("Регистрация")) return nullptr;
  s->press("enter");
  if (!reached("Пароль сохраняется только при сохранении настроек.")) return nullptr;
  s->type(login);
  s->press("down");
  s->type("Читатель");
  s->press("down");
  s->type(std::string(login) + "@example.com");
  s->press("down");
  for (int i = 0; i < 64; ++i) s->press("backspace");
  s->type(server.address());
  s->press("down");
  s->type("secret1");
  s->press("enter");
  if (!reached("Привет, Читатель!")) return nullptr;
  s->press("right");
  s->press("right");
  s->press("enter");  // "Добавить комнату"
  if (!reached("Создать комнату")) return nullptr;
  s->type(kRoom);
  s->press("enter");
  if (!reached(fmt::format("вы вошли в комнату \"{}\"", kRoom))) return nullptr;
  s->press("tab");  // footer -> input
  return s;
}

bool idleChat(Session& client) {
  std::optional<Idle> idle = measureIdle(client);
  if (!idle) return false;
  fmt::print(
      "idle, chat screen in a room, input focused: {:.0f} B/s written, CPU {:.2f} % of one core "
      "over {} s\n",
      idle->bytesPerSecond, idle->cpuPercent, kIdlePeriod.count());
  return true;
}

// Floods [first, first + count) and waits until the client shows the last one. Gives the
// seconds from the first send to the last message on screen.
std::optional<double> flood(Session& client, Flooder& flooder, std::int64_t first,
                            std::int64_t count, bool report = true) {
  const std::optional<pid_t> clientPid = childNamed("plumo");
  const std::optional<pid_t> serverPid = childNamed("plumo-server");
  auto cpuOf = [](std::optional<pid_t> pid) {
    std::optional<std::chrono::nanoseconds> t = pid ? cpuTime(*pid) : std::nullopt;
    return t ? std::chrono::duration<double>(*t).count() : 0.0;
  };
  const double clientCpu = cpuOf(clientPid);
  const double serverCpu = cpuOf(serverPid);
  const Clock::time_point start = Clock::now();
  bool sent = false;
  Clock::time_point sendEnd;
  std::thread sender([&] {
    sent = flooder.send(first, count);
    sendEnd = Clock::now();
  });
  const std::string last = Flooder::textFor(first + count - 1);
  const bool shown =
      client.waitFor([&] { return client.find(last) || client.find("Соединение потеряно"); }, 600s);
  const Clock::time_point end = Clock::now();
  sender.join();
  if (!sent || !shown || !client.find(last)) {
    fmt::print("burst: the client did not show {} (sent: {})\n{}\n", last, sent,
               client.screenText());
    return std::nullopt;
  }
  if (!report) return std::chrono::duration<double>(end - start).count();
  fmt::print(
      "  the sender was done after {:.2f} s; CPU used meanwhile: client {:.2f} s, server {:.2f} "
      "s\n",
      std::chrono::duration<double>(sendEnd - start).count(), cpuOf(clientPid) - clientCpu,
      cpuOf(serverPid) - serverCpu);
  return std::chrono::duration<double>(end - start).count();
}

// Pages through the whole list from the top and checks that the flood's messages are all
// there, once each, in order.
bool allInOrder(Session& client, std::int64_t count) {
  static const std::regex numbered("Поток: m(\\d{6})");
  client.press("home");
  std::int64_t next = 1;
  while (next <= count) {
    const std::string expected = Flooder::textFor(next);
    if (!client.waitForText(expected, 5s)) {
      fmt::print("order: {} is missing\n{}\n", expected, client.screenText());
      return false;
    }
    for (const std::string& row : client.screenRows()) {
      std::smatch match;
      if (!std::regex_search(row, match, numbered)) continue;
      const std::int64_t n = std::stoll(match[1]);
      if (n < next) continue;  // the last page overlaps the one before
      if (n != next) {
        fmt::print("order: {} where m{:06} was due\n", n, next);
        return false;
      }
      ++next;
    }
    client.press("pgdown");
  }
  client.press("end");
  return true;
}

bool burstAndMemory(const e2e::ServerProcess& server, Session& client) {
  std::string error;
  std::unique_ptr<Flooder> flooder = Flooder::join(server.address(), "flooder", kRoom, &error);
  if (!flooder) {
    fmt::print("burst: {}\n", error);
    return false;
  }
  std::optional<double> seconds = flood(client, *flooder, 1, kBurst);
  if (!seconds) return false;
  fmt::print("burst: {} room messages shown in {:.2f} s: {:.0f} messages/s\n", kBurst, *seconds,
             static_cast<double>(kBurst) / *seconds);
  const bool ordered = allInOrder(client, kBurst);
  fmt::print("burst: all {} in the list, in order: {}\n", kBurst, ordered ? "yes" : "NO");
  if (!ordered) return false;

  // The long history only has to be there, so it is sent in steps the client keeps up with:
  // on a machine busy with other work a single flood of 80,000 can leave the client more than
  // plumo-server's per-client queue behind, and the server then drops it.
  for (std::int64_t first = kBurst + 1; first <= kLongHistory; first += kFillStep) {
    const std::int64_t count = std::min(kFillStep, kLongHistory - first + 1);
    if (!flood(client, *flooder, first, count, false)) return false;
  }
  std::optional<pid_t> pid = childNamed("plumo");
  std::optional<Memory> mem = pid ? memory(*pid) : std::nullopt;
  if (!mem) return false;
  fmt::print("memory with {} messages in the list: VmRSS {:.1f} MiB, VmHWM {:.1f} MiB\n",
             kLongHistory, mem->rssMiB, mem->hwmMiB);
  return true;
}

bool chatPhases(bool idle, bool burst) {
  e2e::TempDir root("plumo-measure");
  // The bursts measure the client, not the server's limit on one sender's pace.
  e2e::ServerProcess server(root.path(), 0, {"-msg-rate", "1000000"});
  if (server.port() == 0) {
    fmt::print("plumo-server did not start:\n{}\n", server.log());
    return false;
  }
  std::unique_ptr<Session> client = clientInRoom(server, "reader");
  if (!client) {
    fmt::print("the client did not get into a room\n");
    return false;
  }
  return (!idle || idleChat(*client)) && (!burst || burstAndMemory(server, *client));
}

}  // namespace
}  // namespace plumo::bench

int main(int argc, char** argv) {
  using namespace plumo::bench;
  // Each figure shows as soon as it is measured, also when the output goes to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The flooder's connection logs every message it reads; nobody needs those lines here.
  plumo::openLogFile("/dev/null");
  std::set<std::string> wanted(argv + 1, argv + argc);
  auto want = [&](const std::string& phase) { return wanted.empty() || wanted.count(phase) > 0; };
  bool ok = true;
  if (want("startup")) ok = startup() && ok;
  if (want("idle")) ok = idleMenu() && ok;
  if (want("idle") || want("burst")) ok = chatPhases(want("idle"), want("burst")) && ok;
  return ok ? 0 : 1;
}
