#include "io/server.hpp"

#include <openssl/ssl.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/ssl/context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "io/tls_session.hpp"

namespace plumo::server {

namespace {

struct HostPort {
  std::string host{};
  std::string port{};
};

// "host:port", "[ipv6]:port" or ":port" (every interface).
std::optional<HostPort> splitAddress(const std::string& addr) {
  if (addr.starts_with('[')) {
    const auto close = addr.find("]:");
    if (close == std::string::npos) return std::nullopt;
    return HostPort{addr.substr(1, close - 1), addr.substr(close + 2)};
  }
  const auto colon = addr.rfind(':');
  if (colon == std::string::npos || addr.find(':') != colon) return std::nullopt;
  return HostPort{addr.substr(0, colon), addr.substr(colon + 1)};
}

bool prepareDataFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::create_directories(dir, ec)) {
    // The folder holds password hashes and the recovery outbox.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  }
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot create the data folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

}  // namespace

struct Server::Impl final : Runtime {
  explicit Impl(ServerConfig cfg) : config(std::move(cfg)) {}

  bool loadCertificate(std::string& error);
  bool listen(std::string& error);
  void accept();
  void schedulePing();
  void shutdownNow();

  void offload(std::function<void()> work, std::function<void()> done) override;
  void after(std::chrono::milliseconds delay, std::function<void()> fn) override;

  ServerConfig config;
  asio::io_context io{1};
  asio::thread_pool pool{2};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer pingTimer{io};
  asio::steady_timer acceptPause{io};
  std::optional<asio::signal_set> signals;
  std::optional<ChatService> service;
  std::vector<std::weak_ptr<TlsSession>> sessions;
  std::vector<std::weak_ptr<asio::steady_timer>> timers;
  bool stopping = false;
};

bool Server::Impl::loadCertificate(std::string& error) {
  asio::error_code ec;
  tls.use_certificate_chain_file(config.certFile, ec);
  if (!ec) tls.use_private_key_file(config.keyFile, asio::ssl::context::pem, ec);
  if (ec) {
    error = "cannot load the certificate " + config.certFile + " and key " + config.keyFile + ": " +
            ec.message();
    return false;
  }
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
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
  const asio::ip::tcp::endpoint endpoint = found.begin()->endpoint();
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + config.addr + ": " + ec.message();
    return false;
  }
  return true;
}

void Server::Impl::accept() {
  acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (stopping) return;
    if (error) {
      // Out of descriptors, say: try again shortly rather than spin on the failure.
      serverLogf("[server] accept: {}", error.message());
      acceptPause.expires_after(std::chrono::milliseconds(200));
      acceptPause.async_wait([this](const asio::error_code& waitError) {
        if (!waitError && !stopping) accept();
      });
      return;
    }
    // Chat messages are small and wanted at once: no waiting to fill a segment.
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    auto session = std::make_shared<TlsSession>(std::move(socket), tls, *service, config.session);
    std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
    sessions.push_back(session);
    session->start();
    accept();
  });
}

void Server::Impl::schedulePing() {
  pingTimer.expires_after(config.pingInterval);
  pingTimer.async_wait([this](const asio::error_code& error) {
    if (error || stopping) return;
    service->pingAll();
    schedulePing();
  });
}

void Server::Impl::shutdownNow() {
  if (stopping) return;
  stopping = true;
  asio::error_code ignored;
  acceptor.close(ignored);
  pingTimer.cancel();
  acceptPause.cancel();
  if (signals) signals->cancel();
  for (const auto& weak : timers) {
    if (auto timer = weak.lock()) timer->cancel();
  }
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->disconnect();
  }
}

void Server::Impl::offload(std::function<void()> work, std::function<void()> done) {
  asio::post(pool, [this, work = std::move(work), done = std::move(done),
                    keepServing = asio::make_work_guard(io)]() mutable {
    work();
    asio::post(io, std::move(done));
  });
}

void Server::Impl::after(std::chrono::milliseconds delay, std::function<void()> fn) {
  auto timer = std::make_shared<asio::steady_timer>(io, delay);
  std::erase_if(timers, [](const auto& weak) { return weak.expired(); });
  timers.push_back(timer);
  timer->async_wait([timer, fn = std::move(fn)](const asio::error_code& error) {
    if (!error) fn();
  });
}

std::unique_ptr<Server> Server::start(const ServerConfig& config, std::string& error) {
  if (!prepareDataFolder(config.dataDir, error)) return nullptr;
  const std::filesystem::path data(config.dataDir);
  auto store = ChatStore::open((data / "plumo.db").string(), error);
  if (!store) {
    error = "cannot open the database: " + error;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(config);
  if (!impl->loadCertificate(error) || !impl->listen(error)) return nullptr;
  impl->service.emplace(std::move(*store), *impl,
                        ServiceOptions{.outboxPath = (data / "outbox.log").string(),
                                       .takeoverWait = config.takeoverWait});
  impl->accept();
  impl->schedulePing();
  auto server = std::unique_ptr<Server>(new Server(std::move(impl)));
  serverLogf("[server] listening on {} (port {}), data in {}", config.addr, server->port(),
             config.dataDir);
  return server;
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() = default;

std::uint16_t Server::port() const {
  asio::error_code ignored;
  return impl_->acceptor.local_endpoint(ignored).port();
}

void Server::run(bool untilSignalled) {
  if (untilSignalled) {
    impl_->signals.emplace(impl_->io, SIGINT, SIGTERM);
    impl_->signals->async_wait([this](const asio::error_code& error, int) {
      if (error) return;
      serverLog("[server] shutting down");
      impl_->shutdownNow();
    });
  }
  impl_->io.run();
  impl_->pool.join();
  serverLog("[server] stopped");
}

void Server::stop() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->shutdownNow(); });
}

void Server::operatorCommand(std::string line) {
  asio::post(impl_->io, [impl = impl_.get(), line = std::move(line)] {
    if (!impl->stopping) serverLogf("[operator] {}", impl->service->operatorCommand(line));
  });
}

}  // namespace plumo::server
