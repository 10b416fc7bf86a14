/*
 * Wraps libpq: a PgParam carries one statement parameter with its type oid, format and null flag,
 * run turns a list of them into the parallel arrays PQexecParams takes, and PgRows owns the result
 * and records a failure's SQL state and constraint name. A mutex around each call lets several
 * threads share one connection, and run resets a broken connection before sending. logged writes
 * failures to the server log, except unique violations, which callers such as addUser treat as
 * ordinary outcomes.
 */
#include "core/pg_connection.hpp"

#include <libpq-fe.h>

#include "core/log.hpp"

namespace plumo::server {

namespace {

// Object ids of the built-in types the parameters use.
constexpr unsigned kInt8 = 20;
constexpr unsigned kText = 25;
constexpr unsigned kBytea = 17;

// PQresultErrorField returns null when the field is absent, which becomes an empty string here.
std::string field(const pg_result* result, int code) {
  const char* value = PQresultErrorField(result, code);
  return value != nullptr ? value : "";
}

}  // namespace

// Integers are sent as decimal text, not in binary form.
PgParam::PgParam(std::int64_t value)
    : value_(std::to_string(value)), type_(kInt8), binary_(false) {}

// Sent in binary form so that the length travels with the bytes: text holding a NUL byte or
// bytes that are not UTF-8 are refused by the server instead of being cut short.
PgParam::PgParam(std::string_view value) : value_(value), type_(kText) {}

PgParam PgParam::bytes(std::string_view value) {
  PgParam param;
  param.value_ = value;
  param.type_ = kBytea;
  return param;
}

PgParam PgParam::bytesOrNull(std::string_view value) {
  PgParam param = bytes(value);
  // An empty string is sent as SQL NULL.
  param.null_ = value.empty();
  return param;
}

PgParam PgParam::textOrNull(std::string_view value) {
  PgParam param(value);
  param.null_ = value.empty();
  return param;
}

PgRows::PgRows(pg_result* result) : result_(result) {
  const auto status = PQresultStatus(result);
  // libpq reports a null result as a fatal error, so ok_ is false for it as well.
  ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok_ && result != nullptr) {
    errorCode_ = field(result, PG_DIAG_SQLSTATE);
    constraint_ = field(result, PG_DIAG_CONSTRAINT_NAME);
  }
}

PgRows::PgRows(PgRows&& other) noexcept
    : result_(other.result_),
      ok_(other.ok_),
      errorCode_(std::move(other.errorCode_)),
      constraint_(std::move(other.constraint_)) {
  // Nulling the source's result keeps its destructor from clearing the same result twice; PQclear
  // accepts null.
  other.result_ = nullptr;
}

PgRows::~PgRows() {
  PQclear(result_);
}

int PgRows::count() const {
  // A failed result counts as 0 rows, so callers may loop over count without checking ok first.
  return ok_ ? PQntuples(result_) : 0;
}

std::int64_t PgRows::integer(int row, int column) const {
  // run asks for text results, so integers arrive as decimal strings and are parsed with stoll.
  return std::stoll(PQgetvalue(result_, row, column));
}

std::string PgRows::text(int row, int column) const {
  // The length comes from PQgetlength, so NUL bytes inside a value are kept.
  return {PQgetvalue(result_, row, column),
          static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

// Only dbname and host are read from the parsed options, so the description never carries a
// password or any other setting; text that cannot be parsed gives just "PostgreSQL".
std::string describePgTarget(const std::string& conninfo) {
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), nullptr);
  if (options == nullptr) return "PostgreSQL";
  std::string database = "?", host = "the default host";
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr) continue;
    if (std::string_view(option->keyword) == "dbname") database = option->val;
    if (std::string_view(option->keyword) == "host") host = option->val;
  }
  PQconninfoFree(options);
  return "PostgreSQL database " + database + " on " + host;
}

std::unique_ptr<PgConnection> PgConnection::open(const std::string& conninfo, std::string& error) {
  // PQconnectdb returns null only when it cannot allocate memory; other failures show up in
  // PQstatus.
  pg_conn* conn = PQconnectdb(conninfo.c_str());
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    error = conn != nullptr ? PQerrorMessage(conn) : "out of memory";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    // PQfinish also releases a connection that failed to open.
    PQfinish(conn);
    return nullptr;
  }
  // Notices ("already exists, skipping") are for people at a console, not for the log.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

PgRows PgConnection::run(std::string_view sql, const std::vector<PgParam>& params) {
  const std::lock_guard lock(mutex_);
  // A broken connection gets one reset attempt; if that fails, the statement fails and is logged.
  if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  std::vector<unsigned> types;
  for (const PgParam& param : params) {
    values.push_back(param.null_ ? nullptr : param.value_.c_str());
    // libpq reads lengths only for binary parameters and ignores them for text ones.
    lengths.push_back(static_cast<int>(param.value_.size()));
    formats.push_back(param.binary_ ? 1 : 0);
    types.push_back(param.type_);
  }
  // Copied to get the NUL-terminated string that libpq needs.
  const std::string statement(sql);
  return logged(PQexecParams(conn_, statement.c_str(), static_cast<int>(params.size()),
                             types.data(), values.data(), lengths.data(), formats.data(), 0));
}

PgRows PgConnection::script(std::string_view sql) {
  const std::lock_guard lock(mutex_);
  const std::string statements(sql);
  return logged(PQexec(conn_, statements.c_str()));
}

int PgConnection::socket() {
  const std::lock_guard lock(mutex_);
  return PQsocket(conn_);
}

std::vector<std::string> PgConnection::notifications(bool& lost) {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> payloads;
  // lost is set when reading input fails or the connection is down, yet notifications already
  // received are still returned.
  lost = PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK;
  while (PGnotify* notice = PQnotifies(conn_)) {
    payloads.emplace_back(notice->extra);
    PQfreemem(notice);
  }
  return payloads;
}

PgRows PgConnection::logged(pg_result* result) {
  PgRows rows(result);
  // Unique violations are left out of the log because callers expect them.
  if (!rows.ok() && rows.errorCode() != kUniqueViolation) {
    std::string message = PQerrorMessage(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    serverLogf("[db] {}", message);
  }
  return rows;
}

}  // namespace plumo::server
