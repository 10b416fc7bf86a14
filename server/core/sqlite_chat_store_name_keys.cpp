#include <fmt/format.h>

#include <set>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/names.hpp"
#include "core/sqlite_chat_store.hpp"
#include "text/quote.hpp"
#include "text/utf8.hpp"

namespace plumo::server {

namespace {

// Databases written before nameKey() keyed names by simple lower-casing. Version 1 keys them
// by nameKey(); a name whose new key an older row (smaller id) already holds keeps its row
// under its exact spelling, so that no account or room is lost or merged.
constexpr std::int64_t kNameKeysVersion = 1;

struct NamedTable {
  std::string_view table, nameColumn, keyColumn;
};

constexpr NamedTable kNamedTables[] = {{"users", "login", "login_key"},
                                       {"rooms", "name", "name_key"}};

// The table and column names come from the fixed list above, never from a client.
bool rekey(const Database& db, const NamedTable& named) {
  std::vector<std::pair<std::int64_t, std::string>> rows;
  {
    Statement query(db, std::string("SELECT id, ") + std::string(named.nameColumn) + " FROM " +
                            std::string(named.table) + " ORDER BY id");
    while (query.row()) rows.emplace_back(query.integer(0), query.text(1));
  }
  // Every key is first set to one no name can have, so that the new keys never meet old ones.
  Statement clear(db, std::string("UPDATE ") + std::string(named.table) + " SET " +
                          std::string(named.keyColumn) + " = CAST(X'FE' AS TEXT) || id");
  if (!clear.run()) return false;
  std::set<std::string> taken;
  for (const auto& [id, name] : rows) {
    std::string key = nameKey(name);
    if (!text::isValidUtf8(name) || !taken.insert(key).second) {
      serverLogf("[db] {} {} now looks like an older one: found by its exact spelling only",
                 named.table, text::quote(name));
      key = exactNameKey(name);
    }
    Statement update(db, std::string("UPDATE ") + std::string(named.table) + " SET " +
                             std::string(named.keyColumn) + " = ? WHERE id = ?");
    if (!update.bind(key).bind(id).run()) return false;
  }
  return true;
}

}  // namespace

std::string exactNameKey(std::string_view name) {
  return "\xFF" + std::string(name);
}

bool SqliteChatStore::rekeyNames() {
  {
    Statement version(db_, "PRAGMA user_version");
    if (!version.row()) return false;
    if (version.integer(0) >= kNameKeysVersion) return true;
  }
  if (!db_.exec("BEGIN IMMEDIATE")) return false;
  for (const NamedTable& named : kNamedTables) {
    if (!rekey(db_, named)) {
      db_.exec("ROLLBACK");
      return false;
    }
  }
  return db_.exec(fmt::format("PRAGMA user_version = {}; COMMIT", kNameKeysVersion));
}

}  // namespace plumo::server
