#pragma once

#include <memory>
#include <string>

#include "core/chat_store.hpp"

namespace plumo::server {

// Where the chat data lives: the SQLite file plumo.db in the data folder, or a PostgreSQL
// database that several server processes may share.
struct StorageChoice {
  std::string dataDir{};   // the data folder; it holds the outbox in either case
  std::string postgres{};  // a libpq connection string; empty: SQLite in dataDir
};

// Opens one connection to the store, creating or upgrading its tables; nothing, with `error`
// set, when that fails.
std::unique_ptr<ChatStore> openChatStore(const StorageChoice& choice, std::string& error);

// The store for the log, without anything secret (a password in a connection string).
std::string describeStorage(const StorageChoice& choice);

}  // namespace plumo::server
