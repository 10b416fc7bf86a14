#pragma once

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "core/pg_connection.hpp"

namespace plumo::test_support {

// A fresh database on a PostgreSQL cluster (`cluster`: a connection string without a
// database), dropped with the object. With an empty `cluster` there is none and conninfo() is
// empty. Needs the server core's PostgreSQL connection.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(std::string cluster) : cluster_(std::move(cluster)) {
    if (cluster_.empty()) return;
    static std::atomic<int> made = 0;
    name_ = "plumo_scratch_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    std::string error;
    if (!runOnCluster("CREATE DATABASE " + name_, error)) {
      throw std::runtime_error("no scratch database: " + error);
    }
    conninfo_ = cluster_ + " dbname=" + name_;
  }
  ~ScratchDatabase() {
    if (name_.empty()) return;
    std::string error;
    runOnCluster("DROP DATABASE " + name_ + " WITH (FORCE)", error);
  }
  ScratchDatabase(const ScratchDatabase&) = delete;

  const std::string& conninfo() const { return conninfo_; }

 private:
  // Statements that name a database take no parameters; the names are made here, never given.
  bool runOnCluster(const std::string& sql, std::string& error) const {
    const auto admin = server::PgConnection::open(cluster_ + " dbname=postgres", error);
    if (!admin) return false;
    if (admin->script(sql).ok()) return true;
    error = "cannot run " + sql;
    return false;
  }

  std::string cluster_;
  std::string name_{};
  std::string conninfo_{};
};

}  // namespace plumo::test_support
