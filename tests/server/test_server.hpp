#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/chat_store.hpp"
#include "io/server.hpp"
#include "support/scratch_database.hpp"
#include "support/temp_dir.hpp"

namespace plumo::server::testing {

// Rate limits no scripted conversation reaches, for the tests of everything else.
RateLimits unhurried();

// A server on a free loopback port with a temporary data folder (and a database of its own when
// the tests run on PostgreSQL, unless the overrides name one), serving on a thread of its own.
// Folder and database outlive restart() and are removed with the object.
class TestServer {
 public:
  explicit TestServer(ServerConfig overrides = {}, RateLimits rates = unhurried());
  ~TestServer();
  TestServer(const TestServer&) = delete;

  std::string address() const;
  // The PostgreSQL database the server keeps its data in; empty with SQLite.
  const std::string& postgres() const { return config_.postgres; }
  const std::filesystem::path& dataDir() const { return dataDir_.path(); }
  // A second connection to the server's store, for putting in what no client could.
  std::unique_ptr<ChatStore> openStore() const;
  // Stops the server and starts a new one on the same data folder (and a new port).
  void restart();
  void operatorCommand(std::string line) { server_->operatorCommand(std::move(line)); }

 private:
  void launch();
  void halt();

  ServerConfig config_;
  test_support::TempDir dataDir_{"plumo-server"};
  // On the test run's PostgreSQL cluster when PLUMO_TEST_POSTGRES names one.
  test_support::ScratchDatabase database_;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace plumo::server::testing
