/*
 * A credential store on an in-memory map keyed by (login, room), where an empty room stands for
 * the profile password. While it is switched off, reads go unanswered, writes fail, removals do
 * nothing, and roomsOf gives none, as with a store that cannot be reached.
 */
#include "store/memory_credential_store.hpp"

namespace plumo::store {

Lookup MemoryCredentialStore::read(const CredentialKey& key) {
  if (!reachable_) return {.secret = std::nullopt, .answered = false};
  auto it = secrets_.find({key.login, key.room});
  // A missing entry gives a default-constructed Lookup, unlike the unanswered lookup above.
  if (it == secrets_.end()) return {};
  return {.secret = it->second, .answered = true};
}

std::optional<Error> MemoryCredentialStore::write(const CredentialKey& key,
                                                  std::string_view secret) {
  if (!reachable_) return Error{std::string(kCredentialStoreUnavailable)};
  secrets_[{key.login, key.room}] = std::string(secret);
  return std::nullopt;
}

std::optional<Error> MemoryCredentialStore::remove(const CredentialKey& key) {
  if (reachable_) secrets_.erase({key.login, key.room});
  return std::nullopt;
}

std::optional<std::vector<std::string>> MemoryCredentialStore::roomsOf(std::string_view login) {
  if (!reachable_) return std::nullopt;
  std::vector<std::string> rooms;
  for (const auto& [key, secret] : secrets_) {
    // Entries with an empty room are profile passwords and are not listed as rooms.
    if (key.first == login && !key.second.empty()) rooms.push_back(key.second);
  }
  return rooms;
}

}  // namespace plumo::store
