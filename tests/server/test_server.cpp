/*
 * Builds a real server for the integration tests. The constructor fills a ServerConfig with a
 * loopback address on port 0, the temporary data folder, a scratch PostgreSQL database when
 * PLUMO_TEST_POSTGRES names a cluster, and the development certificate and key. launch() then
 * starts the server and runs it on a thread of its own. halt() stops it, joins the thread and
 * drops it, and restart() pairs the two so the same config, folder and database serve again.
 */
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/storage.hpp"

namespace plumo::server::testing {

RateLimits unhurried() {
  const Rate plenty{.perSecond = 1e6, .burst = 1e6};
  return RateLimits{plenty, plenty, plenty, plenty, plenty, plenty};
}

namespace {

std::string postgresCluster() {
  const char* cluster = std::getenv("PLUMO_TEST_POSTGRES");
  return cluster != nullptr ? cluster : "";
}

}  // namespace

TestServer::TestServer(ServerConfig overrides, RateLimits rates)
    : config_(std::move(overrides)), database_(postgresCluster()) {
  config_.rates = rates;
  if (dataDir_.path().empty()) throw std::runtime_error("no temporary folder");
  config_.addr = "127.0.0.1:0";
  config_.dataDir = dataDir_.path().string();
  // An overridden postgres string wins; otherwise the scratch database's conninfo is used, which
  // is empty without a cluster.
  if (config_.postgres.empty()) config_.postgres = database_.conninfo();
  config_.certFile = PLUMO_DEV_CERT;
  config_.keyFile = PLUMO_DEV_KEY;
  launch();
}

TestServer::~TestServer() {
  halt();
}

std::string TestServer::address() const {
  return "127.0.0.1:" + std::to_string(server_->port());
}

std::unique_ptr<ChatStore> TestServer::openStore() const {
  std::string error;
  auto store = openChatStore({.dataDir = config_.dataDir, .postgres = config_.postgres}, error);
  if (!store) ADD_FAILURE() << "cannot open the store: " << error;
  return store;
}

void TestServer::restart() {
  halt();
  launch();
}

void TestServer::launch() {
  std::string error;
  server_ = Server::start(config_, error);
  if (!server_) throw std::runtime_error("server did not start: " + error);
  // Only the raw pointer is captured: halt() joins this thread before resetting server_, so run()
  // has returned before the server is destroyed.
  thread_ = std::thread([server = server_.get()] { server->run(); });
}

void TestServer::halt() {
  // Returns at once when launch() threw inside restart(), so the destructor does not stop or join
  // a second time.
  if (!server_) return;
  server_->stop();
  thread_.join();
  server_.reset();
}

}  // namespace plumo::server::testing
