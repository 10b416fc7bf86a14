#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace plumo::server {

// One SQLite connection. Every value from a client goes in through a bound parameter: no SQL
// is ever built from client text.
class Database {
 public:
  // Opens (creating) the database file in write-ahead-log mode.
  static std::optional<Database> open(const std::string& path, std::string& error);

  Database(Database&& other) noexcept;
  Database& operator=(Database&&) = delete;
  Database(const Database&) = delete;
  ~Database();

  // Runs statements without parameters (the schema, pragmas); false and a log line on failure.
  bool exec(std::string_view sql);
  std::int64_t lastInsertId() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// A prepared statement whose parameters are bound in order.
class Statement {
 public:
  Statement(const Database& db, std::string_view sql);
  Statement(const Statement&) = delete;
  ~Statement();

  Statement& bind(std::int64_t value);
  Statement& bind(std::string_view value);
  // An empty text is stored as NULL, so that UNIQUE leaves empty values alone.
  Statement& bindOrNull(std::string_view value);

  // Steps once: true when a row is ready to be read.
  bool row();
  // Runs to completion: true when the statement succeeded.
  bool run();

  std::int64_t integer(int column) const;
  std::string text(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

}  // namespace plumo::server
