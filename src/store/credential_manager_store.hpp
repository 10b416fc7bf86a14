#pragma once

#include <string>

#include "store/credential_store.hpp"

namespace plumo::store {

// The Windows Credential Manager: one generic credential per secret, named
// "plumo:<login>" for a profile password and "plumo:<login>/<room>" for a room password (the
// lower-case login and room, with "%", "/" and "*" written as %25, %2F and %2A so that no name
// can pass for another or act as a wildcard). The secret is kept as its UTF-8 bytes, for this
// user on this computer.
class CredentialManagerStore final : public CredentialStore {
 public:
  // `prefix` replaces "plumo:" (tests use names of their own).
  explicit CredentialManagerStore(std::string prefix = "plumo:") : prefix_(std::move(prefix)) {}

  Lookup read(const CredentialKey& key) override;
  std::optional<Error> write(const CredentialKey& key, std::string_view secret) override;
  std::optional<Error> remove(const CredentialKey& key) override;
  std::optional<std::vector<std::string>> roomsOf(std::string_view login) override;

 private:
  std::string targetOf(const CredentialKey& key) const;

  std::string prefix_;
};

}  // namespace plumo::store
