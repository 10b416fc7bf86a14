#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/error.hpp"

namespace plumo::store {

// Names one secret: the profile password of `login`, or, when `room` is set, the remembered
// password of that room for `login`. Both parts are lower-case.
struct CredentialKey {
  std::string login;
  std::string room;
};

// The answer to a read. `answered` is false when the store could not be reached, so that the
// absence of `secret` says nothing about the entry.
struct Lookup {
  std::optional<std::string> secret;
  bool answered = true;
};

// Why a secret could not be stored when the credential store cannot be reached.
inline constexpr std::string_view kCredentialStoreUnavailable = "хранилище паролей недоступно";

// The user's credential store. An unreachable store finds no secret and has nothing to remove;
// only storing a secret reports that it is unreachable.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  virtual Lookup read(const CredentialKey& key) = 0;
  virtual std::optional<Error> write(const CredentialKey& key, std::string_view secret) = 0;
  // Removing an entry that does not exist succeeds.
  virtual std::optional<Error> remove(const CredentialKey& key) = 0;
  // The lower-case rooms of `login` that have an entry; none when the store cannot be reached.
  virtual std::optional<std::vector<std::string>> roomsOf(std::string_view login) = 0;
};

}  // namespace plumo::store
