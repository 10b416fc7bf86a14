#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace plumo::server {

// One value sent apart from the SQL text: the server never parses it as SQL.
class PgParam {
 public:
  PgParam(std::int64_t value);      // NOLINT: a parameter list reads better without casts
  PgParam(std::string_view value);  // NOLINT
  PgParam(const std::string& value) : PgParam(std::string_view(value)) {}  // NOLINT
  // Bytes compared as they are (name keys), whatever their encoding.
  static PgParam bytes(std::string_view value);
  static PgParam bytesOrNull(std::string_view value);
  // An empty text goes as NULL, so that UNIQUE leaves empty values alone.
  static PgParam textOrNull(std::string_view value);

 private:
  friend class PgConnection;
  PgParam() = default;
  std::string value_{};
  unsigned type_ = 0;  // the type's object id
  bool binary_ = true;
  bool null_ = false;
};

// The SQLSTATE of a row that a unique constraint refused.
inline constexpr std::string_view kUniqueViolation = "23505";

// The rows of one statement, read as text.
class PgRows {
 public:
  explicit PgRows(pg_result* result);
  PgRows(PgRows&&) noexcept;
  PgRows(const PgRows&) = delete;
  ~PgRows();

  // True when the statement succeeded.
  bool ok() const { return ok_; }
  // The five-character SQLSTATE of a failure ("23505": a unique constraint refused a row) and
  // the constraint it names.
  std::string_view errorCode() const { return errorCode_; }
  std::string_view constraint() const { return constraint_; }

  int count() const;
  std::int64_t integer(int row, int column) const;
  std::string text(int row, int column) const;

 private:
  pg_result* result_;
  bool ok_ = false;
  std::string errorCode_{};
  std::string constraint_{};
};

// The database and host a connection string names, for the log: never its password.
std::string describePgTarget(const std::string& conninfo);

// One libpq connection, shared by threads one statement at a time. A connection the server
// dropped is opened again before the next statement.
class PgConnection {
 public:
  static std::unique_ptr<PgConnection> open(const std::string& conninfo, std::string& error);
  PgConnection(const PgConnection&) = delete;
  ~PgConnection();

  // Runs one statement with its parameters ($1, $2, …); failures other than unique violations
  // are logged.
  PgRows run(std::string_view sql, const std::vector<PgParam>& params = {});
  // Runs a fixed script of several statements without parameters (the schema).
  PgRows script(std::string_view sql);

  // For a connection that listens: its socket, readable when notifications may be waiting (-1
  // when there is none), and the payloads of those that arrived, read without waiting. `lost`
  // tells that the connection broke and brings nothing more.
  int socket();
  std::vector<std::string> notifications(bool& lost);

 private:
  explicit PgConnection(pg_conn* conn) : conn_(conn) {}
  PgRows logged(pg_result* result);

  std::mutex mutex_;
  pg_conn* conn_;
};

}  // namespace plumo::server
