/*
 * Picks the chat store from a StorageChoice: a PostgreSQL store when a connection string is given,
 * otherwise the SQLite file plumo.db inside the data folder.
 */
#include "core/storage.hpp"

#include <filesystem>

#include "core/pg_chat_store.hpp"
#include "core/sqlite_chat_store.hpp"

namespace plumo::server {

std::unique_ptr<ChatStore> openChatStore(const StorageChoice& choice, std::string& error) {
  if (!choice.postgres.empty()) return PgChatStore::open(choice.postgres, error);
  // Example: dataDir "/var/plumo" opens "/var/plumo/plumo.db".
  return SqliteChatStore::open((std::filesystem::path(choice.dataDir) / "plumo.db").string(),
                               error);
}

std::string describeStorage(const StorageChoice& choice) {
  if (!choice.postgres.empty()) return "data in " + describePgTarget(choice.postgres);
  return "data in " + choice.dataDir;
}

}  // namespace plumo::server
