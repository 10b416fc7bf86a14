/*
 * Wraps the SQLite C API in two owning types. `Database` holds the connection and `Statement`
 * holds one prepared statement. Parameters are bound in the order of the calls, and `row` or `run`
 * steps the statement. When prepare fails the handle stays null: every later `row` or `run`
 * returns false, the error is logged, and callers see it as an ordinary failure.
 */
#include "core/sqlite_database.hpp"

#include <sqlite3.h>

#include "core/log.hpp"

namespace plumo::server {

std::optional<Database> Database::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // `SQLITE_OPEN_NOFOLLOW` refuses a path that is a symbolic link.
  const int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still leave a handle holding the message. It is closed either way, and
    // closing a null handle does nothing.
    error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return std::nullopt;
  }
  Database opened(db);
  // Waits up to two seconds for a lock before giving up with a busy error.
  sqlite3_busy_timeout(db, 2000);
  // `foreign_keys` is set per connection and is what makes the cascading deletes happen.
  if (!opened.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")) {
    error = sqlite3_errmsg(db);
    return std::nullopt;
  }
  return opened;
}

// The source is left null, so its destructor closes nothing.
Database::Database(Database&& other) noexcept : db_(other.db_) {
  other.db_ = nullptr;
}

Database::~Database() {
  sqlite3_close(db_);
}

bool Database::exec(std::string_view sql) {
  char* message = nullptr;
  // Copied for the terminating nul. `sqlite3_exec` runs every statement in the text.
  const std::string statements(sql);
  if (sqlite3_exec(db_, statements.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  serverLogf("[db] {}", message != nullptr ? message : "unknown error");
  sqlite3_free(message);
  return false;
}

std::int64_t Database::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

// The explicit length means `sql` need not be nul-terminated. Only its first statement is
// compiled.
Statement::Statement(const Database& db, std::string_view sql) {
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    serverLogf("[db] prepare: {}", sqlite3_errmsg(db.handle()));
    stmt_ = nullptr;
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// Each bind takes the next parameter slot, so bind calls must follow the order of the `?` marks.
Statement& Statement::bind(std::int64_t value) {
  sqlite3_bind_int64(stmt_, next_++, value);
  return *this;
}

Statement& Statement::bind(std::string_view value) {
  // `SQLITE_TRANSIENT` makes SQLite copy the bytes, so `value` may end before the step.
  sqlite3_bind_text(stmt_, next_++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindOrNull(std::string_view value) {
  if (!value.empty()) return bind(value);
  sqlite3_bind_null(stmt_, next_++);
  return *this;
}

// False both at the end of the rows and on error; only errors are logged.
bool Statement::row() {
  if (stmt_ == nullptr) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) serverLogf("[db] step: {}", sqlite3_errstr(rc));
  return false;
}

// Steps past any result rows until the statement is done.
bool Statement::run() {
  if (stmt_ == nullptr) return false;
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
  if (rc == SQLITE_DONE) return true;
  serverLogf("[db] step: {}", sqlite3_errstr(rc));
  return false;
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

// A NULL column gives an empty string. The length comes from `sqlite3_column_bytes`, so embedded
// nul bytes are kept.
std::string Statement::text(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (bytes == nullptr) return {};
  return {reinterpret_cast<const char*>(bytes),
          static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

}  // namespace plumo::server
