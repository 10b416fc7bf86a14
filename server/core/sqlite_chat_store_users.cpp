/*
 * Stores user accounts. A login is found by two keys, exact spelling first and then `nameKey`. An
 * email is matched through a lower-cased `email_key`. A password change can first be parked in
 * `pending_hash`, and setting the real hash clears it.
 */
#include "core/names.hpp"
#include "core/sqlite_chat_store.hpp"
#include "text/case.hpp"

namespace plumo::server {

namespace {

// Ends in `WHERE` so each lookup appends only its condition.
constexpr std::string_view kSqliteUserColumns =
    "SELECT id, login, display, COALESCE(email, ''), password_hash, COALESCE(pending_hash, '') "
    "FROM users WHERE ";

// Steps the query itself; no row gives an empty optional.
std::optional<UserRecord> readUser(Statement& query) {
  if (!query.row()) return std::nullopt;
  return UserRecord{query.integer(0), query.text(1), query.text(2),
                    query.text(3),    query.text(4), query.text(5)};
}

}  // namespace

// The login is checked before the email, so when both are taken the result is `loginTaken`. An
// insert that still clashes on a UNIQUE key returns `failed`.
NewUserOutcome SqliteChatStore::addUser(std::string_view login, std::string_view display,
                                        std::string_view email, std::string_view passwordHash) {
  if (userByLogin(login)) return NewUserOutcome::loginTaken;
  if (!email.empty() && userByEmail(email)) return NewUserOutcome::emailTaken;
  Statement insert(db_,
                   "INSERT INTO users(login, login_key, display, email, email_key, password_hash) "
                   "VALUES(?, ?, ?, ?, ?, ?)");
  insert.bind(login).bind(nameKey(login)).bind(display).bindOrNull(email);
  // An empty email stores NULL in both columns, and the UNIQUE key allows any number of NULLs.
  insert.bindOrNull(text::toLower(email)).bind(passwordHash);
  return insert.run() ? NewUserOutcome::added : NewUserOutcome::failed;
}

std::optional<UserRecord> SqliteChatStore::userByLogin(std::string_view login) {
  // The exact spelling first: it alone reaches an older account whose key is another's now.
  // Two probes of the index, rather than one query that would sort its two rows.
  for (const std::string& key : {exactNameKey(login), nameKey(login)}) {
    Statement query(db_, std::string(kSqliteUserColumns) + "login_key = ?");
    query.bind(key);
    if (auto user = readUser(query)) return user;
  }
  return std::nullopt;
}

std::optional<UserRecord> SqliteChatStore::userByEmail(std::string_view email) {
  // An empty email never matches, even though many rows store none.
  if (email.empty()) return std::nullopt;
  Statement query(db_, std::string(kSqliteUserColumns) + "email_key = ?");
  query.bind(text::toLower(email));
  return readUser(query);
}

std::optional<UserRecord> SqliteChatStore::userById(UserId id) {
  Statement query(db_, std::string(kSqliteUserColumns) + "id = ?");
  query.bind(id);
  return readUser(query);
}

bool SqliteChatStore::setDisplay(UserId id, std::string_view display) {
  Statement update(db_, "UPDATE users SET display = ? WHERE id = ?");
  return update.bind(display).bind(id).run();
}

bool SqliteChatStore::setPasswordHash(UserId id, std::string_view hash) {
  // Setting the real hash also drops any pending one.
  return change("UPDATE users SET password_hash = ?, pending_hash = NULL WHERE id = ?", id, hash);
}

bool SqliteChatStore::setPendingHash(UserId id, std::string_view hash) {
  return change("UPDATE users SET pending_hash = ? WHERE id = ?", id, hash);
}

// Binds the value before the id, so `sql` must place the value's `?` first. An empty value is
// stored as NULL.
bool SqliteChatStore::change(std::string_view sql, std::int64_t id, std::string_view value) {
  Statement update(db_, sql);
  return update.bindOrNull(value).bind(id).run();
}

}  // namespace plumo::server
