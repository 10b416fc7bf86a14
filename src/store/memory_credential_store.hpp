#pragma once

#include <map>
#include <utility>

#include "store/credential_store.hpp"

namespace plumo::store {

// A credential store held in memory, for tests. It can be switched off to act as a store that
// cannot be reached.
class MemoryCredentialStore final : public CredentialStore {
 public:
  Lookup read(const CredentialKey& key) override;
  std::optional<Error> write(const CredentialKey& key, std::string_view secret) override;
  std::optional<Error> remove(const CredentialKey& key) override;
  std::optional<std::vector<std::string>> roomsOf(std::string_view login) override;

  void setReachable(bool reachable) { reachable_ = reachable; }
  std::size_t size() const { return secrets_.size(); }

 private:
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  bool reachable_ = true;
};

}  // namespace plumo::store
