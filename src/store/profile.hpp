#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/credential_store.hpp"
#include "store/error.hpp"

namespace plumo::store {

// What the client remembers about one account on this computer.
struct LocalProfile {
  std::string ID;
  std::string Login;
  std::string DisplayName;
  std::string Email;
  std::string PasswordPlain;  // the saved password; kept in the credential store, never in the file
  std::string PasswordHash;
  std::string Server;
};

// The profile folder and the profile files in it.
class ProfileStore {
 public:
  // `customProfileDir` is the -profile-dir flag (empty: the default folder).
  ProfileStore(std::string customProfileDir, std::shared_ptr<CredentialStore> credentials);

  // The custom folder is created (0700) on every call; the default folder is not.
  std::filesystem::path profileDir() const;
  // None for a login containing "/" or "\": such a login has no file.
  std::optional<std::filesystem::path> profilePath(std::string_view login) const;

  // None when the file is missing, unreadable or malformed. The saved password comes from the
  // credential store, or from an old file's "passwordPlain" while the store has no entry.
  std::optional<LocalProfile> loadProfile(std::string_view login) const;
  // Writes the whole file and stores (or, for an empty password, removes) the saved password.
  // When only the credential store fails, the file is written all the same and the error is
  // marked `passwordOnly`.
  std::optional<Error> saveProfile(const LocalProfile& profile) const;
  // True when the saved password of `login` could not be read or written the last time because
  // the credential store did not answer: it is unknown, not absent.
  bool savedPasswordUnknown(std::string_view login) const;
  // Logins of the profile files, as spelled in the file names, in ascending byte order.
  std::vector<std::string> ListProfiles() const;
  // Deletes every profile and history file with the passwords that belong to them.
  void removeProfiles() const;

  const std::shared_ptr<CredentialStore>& credentials() const { return credentials_; }

 private:
  std::optional<Error> updateSavedPassword(const LocalProfile& profile) const;

  std::string customProfileDir_;
  std::shared_ptr<CredentialStore> credentials_;
  // Lower-case logins whose saved password could not be read or written because the credential
  // store did not answer: their empty password means "unknown", so saving leaves the entry alone.
  mutable std::mutex mutex_;
  mutable std::set<std::string> passwordsNotRead_;
};

}  // namespace plumo::store
