/*
 * Runs the chat server's network side on one io_context: it prepares the data folder and stores,
 * loads the TLS certificate, listens, and accepts connections, routing those from configured
 * balancers through a ProxyHeaderReader first. Each admitted socket takes a slot that counts open
 * connections, both in total and per address; past a cap a client gets a refusal, and past the
 * slack as well it is closed. Timers drive pings, presence sweeps and the reopening of the event
 * bus, and a two-thread pool runs offloaded work whose completion is posted back to the loop.
 * shutdownNow stops all of these through the stopping flag and the weak lists of timers, readers
 * and sessions.
 */
#include "io/server.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/ssl/context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "core/storage.hpp"
#include "io/proxy_header_reader.hpp"
#include "io/tls_session.hpp"

namespace plumo::server {

namespace {

struct HostPort {
  std::string host{};
  std::string port{};
};

// "host:port", "[ipv6]:port" or ":port" (every interface).
std::optional<HostPort> splitAddress(const std::string& addr) {
  // Bracketed form: "[::1]:8443" gives host "::1" and port "8443".
  if (addr.starts_with('[')) {
    const auto close = addr.find("]:");
    if (close == std::string::npos) return std::nullopt;
    return HostPort{addr.substr(1, close - 1), addr.substr(close + 2)};
  }
  const auto colon = addr.rfind(':');
  // Outside brackets exactly one colon is required, so an unbracketed IPv6 address is refused;
  // ":8443" leaves the host empty, and the passive resolve in listen turns that into every
  // interface.
  if (colon == std::string::npos || addr.find(':') != colon) return std::nullopt;
  return HostPort{addr.substr(0, colon), addr.substr(colon + 1)};
}

// The folder holds password hashes and the recovery outbox: it is made owner-only, also when
// an earlier version or the operator left it open to others.
bool prepareDataFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // create_directories succeeds quietly when the folder exists; is_directory catches a path that
  // is a file.
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    error = "cannot create the data folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  const fs::perms now = fs::status(dir, ec).permissions();
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  // Nothing is changed when neither group nor others hold any permission bit.
  if (!ec && (now & kOthers) == fs::perms::none) return true;
  // Sets the mode to exactly 700, dropping every other bit; this is skipped when the status could
  // not be read, which is then reported below.
  if (!ec) fs::permissions(dir, fs::perms::owner_all, ec);
  if (ec) {
    error = fmt::format(
        "the data folder {} is open to other users (mode {:o}) and cannot be made "
        "owner-only: {}; run chmod 700 on it",
        dir, static_cast<unsigned>(now), ec.message());
    return false;
  }
  serverLogf("[server] the data folder {} was mode {:o}, now 700", dir, static_cast<unsigned>(now));
  return true;
}

// Descriptors kept free for the database, the log, the outbox and the listener.
constexpr int kReservedDescriptors = 64;
// Connections beyond a cap still get a TLS handshake and a refusal they can show; this many
// more are closed without one, so that refusing cannot itself exhaust the descriptors.
constexpr int kRefusalSlack = 32;

// Raises the descriptor limit to what the system allows, and gives the number of connections
// it leaves room for.
int connectionsTheDescriptorsAllow() {
  rlimit limit{};
  // Without a readable limit, 1024 descriptors are assumed: 1024 - 64 - 32 leaves 928 connections.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024 - kReservedDescriptors - kRefusalSlack;
  if (limit.rlim_cur < limit.rlim_max) {
    // The soft limit is raised to the hard one and then read back, because setrlimit may fail and
    // leave the limit as it was.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  // Capped at 1<<20 so the cast to int cannot overflow; a limit of 65536 leaves 65536 - 96 = 65440
  // connections.
  const auto usable = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
  return static_cast<int>(usable) - kReservedDescriptors - kRefusalSlack;
}

// An IPv4 peer of a dual-stack listener is the same peer as over IPv4.
asio::ip::address plainAddress(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

// The refusal a session over a cap is given to send to its client.
protocol::Message tooManyConnections(std::string text) {
  return protocol::Message{
      .Type = "error", .Text = std::move(text), .Code = "too_many_connections"};
}

}  // namespace

// Implements Runtime for the ChatService: offload and after are how the service runs work off the
// loop thread and schedules delayed calls.
struct Server::Impl final : Runtime {
  explicit Impl(ServerConfig cfg) : config(std::move(cfg)) {}

  bool loadCertificate(std::string& error);
  bool listen(std::string& error);
  bool trustBalancers(std::string& error);
  void accept();
  void admit(asio::ip::tcp::socket socket);
  void admitFrom(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client);
  std::shared_ptr<void> takeSlot(const asio::ip::address& address);
  void schedulePing();
  void scheduleSweep();
  void watchBus();
  void reopenBusLater();
  void shutdownNow();

  void offload(std::function<void()> work, std::function<void()> done) override;
  void after(std::chrono::milliseconds delay, std::function<void()> fn) override;

  ServerConfig config;
  // The lower of the configured maximum and what the descriptor limit leaves room for; set in
  // start.
  int connectionCap = 0;
  // Declared before the loop: sessions destroyed with it still give their slots back.
  int openConnections = 0;
  // Open connections per client address; an entry is erased when it reaches zero, so the map holds
  // only addresses with live connections.
  std::unordered_map<asio::ip::address, int> connectionsFrom;
  std::vector<asio::ip::address> balancers;
  // Handlers run only on the thread inside Server::run, which is what lets the counters and lists
  // below go without locks.
  asio::io_context io{1};
  asio::thread_pool pool{2};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer pingTimer{io};
  asio::steady_timer acceptPause{io};
  asio::steady_timer sweepTimer{io};
  asio::steady_timer busPause{io};
  // A duplicate of the bus's socket: libpq keeps its own, which Asio must not close.
  std::optional<asio::posix::stream_descriptor> busSocket;
  std::optional<asio::signal_set> signals;
  std::optional<ChatService> service;
  // Weak pointers let shutdownNow reach live sessions, header reads and timers without keeping
  // them alive; expired entries are pruned on each insertion.
  std::vector<std::weak_ptr<TlsSession>> sessions;
  std::vector<std::weak_ptr<ProxyHeaderReader>> headerReads;
  std::vector<std::weak_ptr<asio::steady_timer>> timers;
  // Set once, by shutdownNow; the loop's callbacks check it so that nothing new is started during
  // shutdown.
  bool stopping = false;
};

bool Server::Impl::loadCertificate(std::string& error) {
  asio::error_code ec;
  tls.use_certificate_chain_file(config.certFile, ec);
  // The key is loaded only after the chain loaded, and either failure leaves ec set for the one
  // message.
  if (!ec) tls.use_private_key_file(config.keyFile, asio::ssl::context::pem, ec);
  if (ec) {
    error = "cannot load the certificate " + config.certFile + " and key " + config.keyFile + ": " +
            ec.message();
    return false;
  }
  // Versions below TLS 1.2 are refused.
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
  // TLS 1.2 only with forward secrecy and authenticated encryption; TLS 1.3 suites are all so.
  SSL_CTX_set_cipher_list(tls.native_handle(), "ECDHE+AESGCM:ECDHE+CHACHA20");
  // An idle connection need not keep its read and write buffers.
  SSL_CTX_set_mode(tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
  return true;
}

bool Server::Impl::listen(std::string& error) {
  const auto parts = splitAddress(config.addr);
  if (!parts) {
    error = "bad address " + config.addr + ": want host:port";
    return false;
  }
  asio::error_code ec;
  asio::ip::tcp::resolver resolver(io);
  const auto found =
      resolver.resolve(parts->host, parts->port, asio::ip::tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    error = "cannot resolve " + config.addr + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Only the first resolved endpoint is bound, so a name with several addresses listens on one of
  // them.
  const asio::ip::tcp::endpoint endpoint = found.begin()->endpoint();
  acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restart bind the port while old connections linger.
  if (!ec) acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + config.addr + ": " + ec.message();
    return false;
  }
  return true;
}

bool Server::Impl::trustBalancers(std::string& error) {
  for (const std::string& text : config.balancers) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(text, ec);
    if (ec) {
      error = "bad load balancer address " + text + ": want an IP address";
      return false;
    }
    // Stored unmapped, to match peers that admit unmaps the same way.
    balancers.push_back(plainAddress(address));
  }
  return true;
}

void Server::Impl::accept() {
  acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
    // After shutdown the acceptor is closed, and the aborted accept must not re-arm itself.
    if (stopping) return;
    if (error) {
      // Out of descriptors, say: try again shortly rather than spin on the failure.
      serverLogf("[server] accept: {}", error.message());
      // The 200 ms pause is cancelled by shutdownNow, and its callback also checks stopping.
      acceptPause.expires_after(std::chrono::milliseconds(200));
      acceptPause.async_wait([this](const asio::error_code& waitError) {
        if (!waitError && !stopping) accept();
      });
      return;
    }
    admit(std::move(socket));
    // Re-armed only after the previous accept completed, so exactly one accept is outstanding.
    accept();
  });
}

void Server::Impl::admit(asio::ip::tcp::socket socket) {
  asio::error_code error;
  // A peer that has already gone has no remote endpoint; its socket is simply dropped.
  asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  if (error) return;
  peer.address(plainAddress(peer.address()));
  // Only peers in the balancer list are read for a PROXY header; all others are admitted at once
  // under their own address.
  if (std::find(balancers.begin(), balancers.end(), peer.address()) == balancers.end()) {
    return admitFrom(std::move(socket), peer);
  }
  auto reader = std::make_shared<ProxyHeaderReader>(std::move(socket), peer);
  std::erase_if(headerReads, [](const auto& weak) { return weak.expired(); });
  headerReads.push_back(reader);
  reader->start([this](asio::ip::tcp::socket proxied, const asio::ip::tcp::endpoint& client) {
    // A header that finishes during shutdown hands back a socket that is just closed.
    if (!stopping) admitFrom(std::move(proxied), client);
  });
}

void Server::Impl::admitFrom(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client) {
  asio::error_code error;
  // The client named in a PROXY header may itself be IPv4-mapped, so it is unmapped again before
  // it is counted.
  const asio::ip::address address = plainAddress(client.address());
  const auto known = connectionsFrom.find(address);
  const int fromAddress = known == connectionsFrom.end() ? 0 : known->second;
  std::optional<protocol::Message> refusal;
  // With a cap of 1000 and a slack of 32: with 1000 open, a new client gets the overload refusal;
  // with 1032 open, it is closed without a handshake.
  if (openConnections >= connectionCap) {
    refusal = tooManyConnections("Сервер перегружен, попробуйте подключиться позже");
  } else if (fromAddress >= config.maxConnectionsPerAddress) {
    refusal = tooManyConnections("Слишком много подключений с вашего адреса");
  }
  if (refusal && (openConnections >= connectionCap + kRefusalSlack ||
                  fromAddress >= config.maxConnectionsPerAddress + kRefusalSlack)) {
    return;  // the socket closes as it goes out of scope
  }
  // Chat messages are small and wanted at once: no waiting to fill a segment.
  socket.set_option(asio::ip::tcp::no_delay(true), error);
  // A refused connection still takes a slot, so refusals count toward the slack until their
  // sessions end.
  auto session =
      std::make_shared<TlsSession>(std::move(socket), client, tls, *service, config.session,
                                   takeSlot(address), std::move(refusal));
  std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
  sessions.push_back(session);
  session->start();
}

// Counts one connection and returns a token holding no object, only a deleter; it gives the counts
// back when the session drops its last copy.
std::shared_ptr<void> Server::Impl::takeSlot(const asio::ip::address& address) {
  ++openConnections;
  ++connectionsFrom[address];
  return std::shared_ptr<void>(nullptr, [this, address](void*) {
    --openConnections;
    // Erasing at zero keeps the map to the addresses that have connections open.
    if (--connectionsFrom[address] == 0) connectionsFrom.erase(address);
  });
}

void Server::Impl::schedulePing() {
  pingTimer.expires_after(config.pingInterval);
  pingTimer.async_wait([this](const asio::error_code& error) {
    // A cancelled timer ends the cycle; otherwise each ping arms the next one.
    if (error || stopping) return;
    service->pingAll();
    schedulePing();
  });
}

void Server::Impl::scheduleSweep() {
  sweepTimer.expires_after(config.sweepInterval);
  sweepTimer.async_wait([this](const asio::error_code& error) {
    if (error || stopping) return;
    service->sweepPresence();
    scheduleSweep();
  });
}

// Events from the other instances arrive on a database connection whose socket is watched with
// the clients' ones; a lost connection is opened again every second until it is back.
void Server::Impl::watchBus() {
  EventBus& bus = service->bus();
  if (!busSocket) {
    const int fd = bus.watchedSocket();
    // A negative descriptor means the bus has no socket to watch, and no watch is started.
    if (fd < 0) return;
    // Asio owns and closes the duplicate when busSocket is reset, which leaves the bus's own
    // descriptor to the bus.
    const int copy = ::dup(fd);
    if (copy < 0) {
      serverLogf("[cluster] cannot watch for events: {}", std::strerror(errno));
      return reopenBusLater();
    }
    busSocket.emplace(io, copy);
    // Events may have arrived with the answers to the statements that opened the connection.
    if (!bus.receive()) {
      busSocket.reset();
      return reopenBusLater();
    }
  }
  // One wait per batch: after receive, watchBus re-arms it, finds busSocket set and skips the
  // setup.
  busSocket->async_wait(asio::posix::stream_descriptor::wait_read,
                        [this](const asio::error_code& error) {
                          if (error || stopping) return;
                          if (service->bus().receive()) return watchBus();
                          // A failed receive drops the watch; reopenBusLater builds it again on a
                          // reopened connection.
                          busSocket.reset();
                          reopenBusLater();
                        });
}

void Server::Impl::reopenBusLater() {
  busPause.expires_after(std::chrono::seconds(1));
  busPause.async_wait([this](const asio::error_code& error) {
    if (error || stopping) return;
    // Retries once a second until reopen succeeds; rejoinCluster then runs before watching
    // resumes.
    if (!service->bus().reopen()) return reopenBusLater();
    service->rejoinCluster();
    watchBus();
  });
}

void Server::Impl::shutdownNow() {
  // Later calls return at once. Closing the acceptor, cancelling each timer and wait, and
  // disconnecting sessions leaves no handler that re-arms itself.
  if (stopping) return;
  stopping = true;
  asio::error_code ignored;
  acceptor.close(ignored);
  pingTimer.cancel();
  sweepTimer.cancel();
  busPause.cancel();
  if (busSocket) busSocket->cancel(ignored);
  acceptPause.cancel();
  if (signals) signals->cancel();
  for (const auto& weak : timers) {
    if (auto timer = weak.lock()) timer->cancel();
  }
  for (const auto& weak : headerReads) {
    if (auto reader = weak.lock()) reader->cancel();
  }
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->disconnect();
  }
}

void Server::Impl::offload(std::function<void()> work, std::function<void()> done) {
  // work runs on a pool thread, and done is posted back to the loop, where the rest of the state
  // is touched; the work guard keeps io.run from returning while work is still running.
  asio::post(pool, [this, work = std::move(work), done = std::move(done),
                    keepServing = asio::make_work_guard(io)]() mutable {
    work();
    asio::post(io, std::move(done));
  });
}

void Server::Impl::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  // The timer is kept alive by its own handler's capture; the weak entry only lets shutdownNow
  // cancel it, and then fn is not called.
  auto timer = std::make_shared<asio::steady_timer>(io, delay);
  std::erase_if(timers, [](const auto& weak) { return weak.expired(); });
  timers.push_back(timer);
  timer->async_wait([timer, fn = std::move(fn)](const asio::error_code& error) {
    if (!error) fn();
  });
}

std::unique_ptr<Server> Server::start(const ServerConfig& config, std::string& error) {
  // Each step runs only if the one before it succeeded; the first failure fills error and returns
  // null.
  if (!prepareDataFolder(config.dataDir, error)) return nullptr;
  const std::filesystem::path data(config.dataDir);
  const StorageChoice storage{.dataDir = config.dataDir, .postgres = config.postgres};
  auto store = openChatStore(storage, error);
  // A second connection to the same store, opened only when the first succeeded; the service
  // receives both.
  std::shared_ptr<ChatStore> reader = store ? openChatStore(storage, error) : nullptr;
  auto cluster = reader ? joinCluster(storage, error) : std::nullopt;
  // error already holds the message of whichever step failed.
  if (!store || !reader || !cluster) {
    error = "cannot open the database: " + error;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(config);
  impl->connectionCap = std::min(config.maxConnections, connectionsTheDescriptorsAllow());
  // In order: balancers, certificate, listening; a failure returns null, and the Impl is destroyed
  // along with its acceptor.
  if (!impl->trustBalancers(error) || !impl->loadCertificate(error) || !impl->listen(error))
    return nullptr;
  // Created after listening succeeded and before the first accept, because admitFrom dereferences
  // the service.
  impl->service.emplace(std::move(store), std::move(reader), std::move(*cluster), *impl,
                        ServiceOptions{.outboxPath = (data / "outbox.log").string(),
                                       .takeoverWait = config.takeoverWait,
                                       .rates = config.rates,
                                       .maxRoomsPerOwner = config.maxRoomsPerOwner});
  impl->accept();
  impl->schedulePing();
  impl->watchBus();
  // Presence sweeps run only with PostgreSQL storage.
  if (!config.postgres.empty()) impl->scheduleSweep();
  auto server = std::unique_ptr<Server>(new Server(std::move(impl)));
  serverLogf("[server] listening on {} (port {}), {}, at most {} connections", config.addr,
             server->port(), describeStorage(storage), server->impl_->connectionCap);
  return server;
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() = default;

std::uint16_t Server::port() const {
  asio::error_code ignored;
  // The bound port, which tells a caller the actual port when the configured address asked for
  // port 0.
  return impl_->acceptor.local_endpoint(ignored).port();
}

void Server::run(bool untilSignalled) {
  if (untilSignalled) {
    // Signals are caught only when asked, so an embedding caller can end the server with stop
    // instead.
    impl_->signals.emplace(impl_->io, SIGINT, SIGTERM);
    impl_->signals->async_wait([this](const asio::error_code& error, int) {
      if (error) return;
      serverLog("[server] shutting down");
      impl_->shutdownNow();
    });
  }
  // While offloaded work is running its work guard keeps this from returning, so the pool is
  // joined only once nothing is left to post back.
  impl_->io.run();
  impl_->pool.join();
  serverLog("[server] stopped");
}

void Server::stop() {
  // Posted so that shutdownNow runs on the loop thread, like all other access to the Impl's state,
  // whichever thread calls stop.
  asio::post(impl_->io, [impl = impl_.get()] { impl->shutdownNow(); });
}

void Server::operatorCommand(std::string line) {
  asio::post(impl_->io, [impl = impl_.get(), line = std::move(line)] {
    // Runs on the loop thread as well; once stopping is set, the command is dropped without
    // output.
    if (!impl->stopping) serverLogf("[operator] {}", impl->service->operatorCommand(line));
  });
}

}  // namespace plumo::server
