// plumo-server under many connected clients: for each client count, clients in rooms of ten
// send room messages at a steady pace; the program reports the deliveries per second the
// server fans out, the delivery latency and the server's resident memory.
//   server_load [--clients 1,100,1000] [--rate MESSAGES_PER_S_PER_CLIENT] [--seconds S]
//               [--postgres CLUSTER [--balanced on]]
// --balanced on runs two instances on the PostgreSQL database with HAProxy in front of them
// (deploy/haproxy.cfg): the clients register at the instances directly, taking turns, then
// chat through HAProxy.
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <asio/executor_work_guard.hpp>
#include <asio/steady_timer.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../pty/process_stats.hpp"
#include "haproxy_process.hpp"
#include "load_client.hpp"
#include "server_process.hpp"
#include "support/scratch_database.hpp"

namespace plumo::bench {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::Message;

struct Options {
  std::vector<int> counts{1, 100, 1000};
  int roomSize = 10;
  double rate = 1.0;  // messages a second from each client
  std::chrono::seconds measured{10};
  std::string postgres{};  // a PostgreSQL cluster to keep the data in; empty: SQLite
  bool balanced = false;   // two instances behind HAProxy
};

// Registrations per address are limited (20 at once): clients come from as many loopback
// addresses as it takes, which keeps the per-address connection cap far away too.
constexpr int kClientsPerAddress = 20;
// Registrations in flight at once: each costs a password hash, and a client waiting longer
// than the login deadline would be dropped.
constexpr int kRegistrationsInFlight = 16;
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kDrain = std::chrono::seconds(5);

std::string sourceAddress(int client) {
  return fmt::format("127.0.0.{}", 1 + client / kClientsPerAddress);
}

std::string roomOf(int client, int roomSize) {
  return fmt::format("load-room-{}", client / roomSize);
}

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(std::ceil(p * values.size())) - 1;
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[at];
}

struct Figures {
  int connected = 0;
  long sent = 0;       // messages sent inside the measured window
  long expected = 0;   // their deliveries, one to each member of the room
  long delivered = 0;  // of those, the deliveries that arrived
  std::vector<double> latencyMs{};
  double peakRssMiB = 0;  // of all instances together
  double hwmMiB = 0;
  // CPU time of the instances, HAProxy and this program while messages flowed
  double serverCpuS = 0;
  double balancerCpuS = 0;
  double ownCpuS = 0;
  double flowS = 0;  // wall time from the first message to the end of the drain
};

double ownCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Of every child process named `comm` together.
double cpuSecondsOf(std::string_view comm) {
  double seconds = 0;
  for (const pid_t pid : childrenNamed(comm)) {
    if (const auto cpu = cpuTime(pid)) seconds += std::chrono::duration<double>(*cpu).count();
  }
  return seconds;
}

Memory instancesMemory() {
  Memory total;
  for (const pid_t pid : childrenNamed("plumo-server")) {
    if (const auto mem = memory(pid)) {
      total.rssMiB += mem->rssMiB;
      total.hwmMiB += mem->hwmMiB;
    }
  }
  return total;
}

class LoadRun {
 public:
  // Clients register at the `instances` in turn and chat through `entry`: when that is not the
  // port they registered at, they log in again there.
  LoadRun(std::vector<std::uint16_t> instances, std::uint16_t entry, int count,
          const Options& options)
      : instances_(std::move(instances)), entry_(entry), count_(count), options_(options) {
    tls_.set_verify_mode(asio::ssl::verify_none);  // loopback only: the server is our own child
  }

  bool run(Figures& figures) {
    figures_ = &figures;
    if (!registerAll()) return false;
    if (!enterRooms()) return false;
    io_.run_for(std::chrono::seconds(1));  // the member lists of the last entries
    sendMessages();
    if (!firstError_.empty()) fmt::print("  first refusal: {}\n", firstError_);
    figures.connected = static_cast<int>(std::count_if(clients_.begin(), clients_.end(),
                                                       [](const auto& c) { return !c->failed(); }));
    for (auto& client : clients_) client->close();
    io_.run_for(std::chrono::milliseconds(200));
    return true;
  }

 private:
  bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) io_.run_for(std::chrono::milliseconds(20));
    return done();
  }

  bool registerAll() {
    const auto started = Clock::now();
    for (int i = 0; i < std::min(count_, kRegistrationsInFlight); ++i) startNext();
    const bool done = runUntil([&] { return registered_ == count_ || !firstError_.empty(); },
                               std::chrono::seconds(30 + count_ / 5));
    fmt::print("  {} clients registered in {:.1f} s{}\n", registered_,
               std::chrono::duration<double>(Clock::now() - started).count(),
               firstError_.empty() ? "" : ": " + firstError_);
    return done && firstError_.empty();
  }

  void startNext() {
    if (nextClient_ >= count_) return;
    const int index = nextClient_++;
    clients_.push_back(connect(index, instanceOf(index), "auth"));
  }

  std::uint16_t instanceOf(int client) const { return instances_[client % instances_.size()]; }

  // A client connected to `port` that sends `first` ("auth" or "login") once it is there.
  std::shared_ptr<LoadClient> connect(int index, std::uint16_t port, std::string first) {
    auto client = std::make_shared<LoadClient>(
        io_, tls_, index, [this](LoadClient& c, const Message& msg) { onMessage(c, msg); });
    client->start(sourceAddress(index), port, [this, client, first](bool ok) {
      if (!ok) {
        firstError_ = fmt::format("client {} could not connect", client->index());
        return;
      }
      client->send(Message{.Type = first,
                           .Login = fmt::format("load{}", client->index()),
                           .Password = "load-password"});
    });
    return client;
  }

  bool enterRooms() {
    for (const auto& client : clients_) {
      if (client->index() % options_.roomSize == 0) {
        client->send(
            Message{.Type = "create_room", .Room = roomOf(client->index(), options_.roomSize)});
      }
    }
    const int rooms = (count_ + options_.roomSize - 1) / options_.roomSize;
    if (!runUntil([&] { return entered_ == rooms || !firstError_.empty(); },
                  std::chrono::seconds(60))) {
      fmt::print("  rooms not created: {}\n", firstError_);
      return false;
    }
    for (const auto& client : clients_) {
      if (client->index() % options_.roomSize != 0) {
        client->send(
            Message{.Type = "join_room", .Room = roomOf(client->index(), options_.roomSize)});
      }
    }
    if (!runUntil([&] { return entered_ == count_ || !firstError_.empty(); },
                  std::chrono::seconds(60))) {
      fmt::print("  {} of {} in their rooms: {}\n", entered_, count_, firstError_);
      return false;
    }
    return true;
  }

  void sendMessages() {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / options_.rate));
    windowStart_ = nowNs() + std::chrono::nanoseconds(kWarmUp).count();
    windowEnd_ = windowStart_ + std::chrono::nanoseconds(options_.measured).count();
    std::mt19937 random(7);
    std::uniform_int_distribution<Clock::rep> offset(0, period.count());
    std::vector<std::shared_ptr<asio::steady_timer>> timers;
    for (const auto& client : clients_) {
      auto timer = std::make_shared<asio::steady_timer>(io_);
      timer->expires_after(Clock::duration(offset(random)));
      timers.push_back(timer);
      tick(client, timer, period);
    }
    asio::steady_timer sampler(io_);
    sampleMemory(sampler);
    const auto flowStart = Clock::now();
    const double serverCpuStart = cpuSecondsOf("plumo-server"),
                 balancerCpuStart = cpuSecondsOf("haproxy"), ownCpuStart = ownCpuSeconds();
    io_.run_for(kWarmUp + options_.measured);
    sending_ = false;
    runUntil([&] { return figures_->delivered >= figures_->expected; }, kDrain);
    figures_->flowS = std::chrono::duration<double>(Clock::now() - flowStart).count();
    figures_->serverCpuS = cpuSecondsOf("plumo-server") - serverCpuStart;
    figures_->balancerCpuS = cpuSecondsOf("haproxy") - balancerCpuStart;
    figures_->ownCpuS = ownCpuSeconds() - ownCpuStart;
    sampler.cancel();
    for (auto& timer : timers) timer->cancel();
    const Memory mem = instancesMemory();
    figures_->peakRssMiB = std::max(figures_->peakRssMiB, mem.rssMiB);
    figures_->hwmMiB = mem.hwmMiB;
  }

  void tick(const std::shared_ptr<LoadClient>& client,
            const std::shared_ptr<asio::steady_timer>& timer, Clock::duration period) {
    timer->async_wait([this, client, timer, period](const asio::error_code& error) {
      if (error || !sending_ || client->failed()) return;
      const std::int64_t sentAt = nowNs();
      if (sentAt >= windowStart_ && sentAt < windowEnd_) {
        ++figures_->sent;
        figures_->expected += std::min(
            options_.roomSize, count_ - client->index() / options_.roomSize * options_.roomSize);
      }
      client->send(Message{.Type = "room_msg",
                           .Room = roomOf(client->index(), options_.roomSize),
                           .Text = fmt::format("t{}", sentAt)});
      timer->expires_at(timer->expiry() + period);
      tick(client, timer, period);
    });
  }

  void sampleMemory(asio::steady_timer& sampler) {
    figures_->peakRssMiB = std::max(figures_->peakRssMiB, instancesMemory().rssMiB);
    sampler.expires_after(std::chrono::seconds(1));
    sampler.async_wait([this, &sampler](const asio::error_code& error) {
      if (!error) sampleMemory(sampler);
    });
  }

  void onMessage(LoadClient& client, const Message& msg) {
    if (msg.Type == "register_ok" && instanceOf(client.index()) != entry_) {
      const int index = client.index();
      client.close();
      clients_[index] = connect(index, entry_, "login");
    } else if (msg.Type == "register_ok" || msg.Type == "login_ok") {
      ++registered_;
      startNext();
    } else if (msg.Type == "history") {
      ++entered_;
    } else if (msg.Type == "room_msg") {
      delivered(msg.Text);
    } else if (msg.Type == "error" || msg.Type == "register_fail" || msg.Type == "login_fail" ||
               msg.Type == "already_online") {
      if (firstError_.empty()) firstError_ = fmt::format("{} {}: {}", msg.Type, msg.Code, msg.Text);
    }
  }

  void delivered(const std::string& text) {
    std::int64_t sentAt = 0;
    if (text.size() < 2 || text[0] != 't') return;
    std::from_chars(text.data() + 1, text.data() + text.size(), sentAt);
    if (sentAt < windowStart_ || sentAt >= windowEnd_) return;
    ++figures_->delivered;
    figures_->latencyMs.push_back(static_cast<double>(nowNs() - sentAt) / 1e6);
  }

  asio::io_context io_{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepRunning_{io_.get_executor()};
  asio::ssl::context tls_{asio::ssl::context::tls_client};
  std::vector<std::uint16_t> instances_;
  std::uint16_t entry_;
  int count_;
  const Options& options_;
  Figures* figures_ = nullptr;
  std::vector<std::shared_ptr<LoadClient>> clients_;
  int nextClient_ = 0;
  int registered_ = 0;
  int entered_ = 0;
  bool sending_ = true;
  std::int64_t windowStart_ = 0;
  std::int64_t windowEnd_ = 0;
  std::string firstError_;
};

bool measure(int count, const Options& options) {
  e2e::TempDir root("plumo-load");
  std::vector<std::string> flags;
  // The server's per-user message rate is raised only when the chosen pace needs it.
  if (options.rate > 10) flags = {"-msg-rate", std::to_string(static_cast<int>(options.rate * 2))};
  // HAProxy names each client in a PROXY header, and the clients all connect from one address,
  // as do HAProxy's health checks.
  if (options.balanced) {
    flags.insert(flags.end(),
                 {"-max-conns-per-addr", std::to_string(count + 16), "-proxy-from", "127.0.0.1"});
  }
  // A fresh database each time: the clients register under the same logins in every run.
  const test_support::ScratchDatabase database(options.postgres);
  if (!database.conninfo().empty()) {
    flags.insert(flags.end(), {"-db", database.conninfo()});
  }
  std::vector<std::unique_ptr<e2e::ServerProcess>> instances;
  std::vector<std::uint16_t> ports;
  for (int i = 0; i < (options.balanced ? 2 : 1); ++i) {
    const std::filesystem::path folder = root.path() / fmt::format("instance{}", i + 1);
    std::filesystem::create_directories(folder);
    instances.push_back(std::make_unique<e2e::ServerProcess>(folder, 0, flags));
    if (instances.back()->port() == 0) {
      fmt::print("plumo-server did not start:\n{}\n", instances.back()->log());
      return false;
    }
    ports.push_back(static_cast<std::uint16_t>(instances.back()->port()));
  }
  std::unique_ptr<e2e::HaproxyProcess> balancer;
  if (options.balanced) {
    balancer = std::make_unique<e2e::HaproxyProcess>(
        root.path(), std::array{instances[0]->address(), instances[1]->address()});
    if (balancer->port() == 0) {
      fmt::print("HAProxy did not start:\n{}\n", balancer->log());
      return false;
    }
  }
  fmt::print("{} clients, rooms of {}, {} message(s)/s each for {} s, data in {}:\n", count,
             options.roomSize, options.rate, options.measured.count(),
             options.balanced           ? "PostgreSQL, two instances behind HAProxy"
             : options.postgres.empty() ? "SQLite"
                                        : "PostgreSQL");
  Figures figures;
  LoadRun run(ports, balancer ? static_cast<std::uint16_t>(balancer->port()) : ports[0], count,
              options);
  if (!run.run(figures)) return false;
  const double seconds = std::chrono::duration<double>(options.measured).count();
  fmt::print(
      "  {} connected; {} messages sent, {} of {} deliveries arrived; {:.0f} deliveries/s fanned "
      "out; latency p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms; server VmRSS peak {:.1f} MiB "
      "(VmHWM {:.1f} MiB); CPU over {:.1f} s: server {:.1f} s, HAProxy {:.1f} s, load program "
      "{:.1f} s\n",
      figures.connected, figures.sent, figures.delivered, figures.expected,
      figures.delivered / seconds, percentile(figures.latencyMs, 0.5),
      percentile(figures.latencyMs, 0.99), percentile(figures.latencyMs, 1.0), figures.peakRssMiB,
      figures.hwmMiB, figures.flowS, figures.serverCpuS, figures.balancerCpuS, figures.ownCpuS);
  return figures.connected == count && figures.delivered == figures.expected;
}

std::vector<int> parseCounts(const std::string& list) {
  std::vector<int> counts;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    counts.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return counts;
}

}  // namespace
}  // namespace plumo::bench

int main(int argc, char** argv) {
  using namespace plumo::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--clients") options.counts = parseCounts(value);
    if (flag == "--rate") options.rate = std::stod(value);
    if (flag == "--seconds") options.measured = std::chrono::seconds(std::stoi(value));
    if (flag == "--postgres") options.postgres = value;
    if (flag == "--balanced") options.balanced = value == "on";
  }
  if (options.balanced && options.postgres.empty()) {
    fmt::print(stderr, "server_load: --balanced on needs --postgres CLUSTER\n");
    return 2;
  }
  // Each client holds a descriptor in this process too.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  bool ok = true;
  for (int count : options.counts) ok = measure(count, options) && ok;
  return ok ? 0 : 1;
}
