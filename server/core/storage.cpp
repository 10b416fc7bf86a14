#include "core/storage.hpp"

#include <filesystem>

#include "core/sqlite_chat_store.hpp"

namespace plumo::server {

std::unique_ptr<ChatStore> openChatStore(const StorageChoice& choice, std::string& error) {
  if (!choice.postgres.empty()) {
    error = "this build keeps its data in SQLite only";
    return nullptr;
  }
  return SqliteChatStore::open((std::filesystem::path(choice.dataDir) / "plumo.db").string(),
                               error);
}

std::string describeStorage(const StorageChoice& choice) {
  return "data in " + choice.dataDir;
}

}  // namespace plumo::server
