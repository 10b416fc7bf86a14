#pragma once

#include <chrono>
#include <mutex>

#include "store/credential_store.hpp"

namespace plumo::store {

// The desktop's credential store, reached through the Secret Service (libsecret). Entries
// carry the program's own schema with the lower-case login and, for rooms, the lower-case
// room name. A call that is not answered within `callLimit` (a locked collection may wait for
// a prompt that never comes) is cancelled, and the store then counts as unreachable for a
// while, so that a save never holds the screen for long.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds callLimit = std::chrono::seconds(2));

  Lookup read(const CredentialKey& key) override;
  std::optional<Error> write(const CredentialKey& key, std::string_view secret) override;
  std::optional<Error> remove(const CredentialKey& key) override;
  std::optional<std::vector<std::string>> roomsOf(std::string_view login) override;

  enum class Failure { Unreachable, TimedOut, Refused };

 private:
  bool resting();
  void restAfter(Failure failure);

  std::chrono::milliseconds callLimit_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point restUntil_{};
};

}  // namespace plumo::store
