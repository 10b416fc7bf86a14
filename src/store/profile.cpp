/*
 * ProfileStore locates the profile folder and reads and writes one JSON profile file per login.
 * The saved password lives in the credential store under the lower-case login with an empty room.
 * loadProfile and updateSavedPassword record, under mutex_, which logins' stored password is
 * unknown because the store did not answer. updateSavedPassword then declines to delete such an
 * entry when the profile's password is empty. An old "passwordPlain" in the file is written again
 * until the credential store has accepted the new state.
 */
#include "store/profile.hpp"

#include <algorithm>
#include <system_error>

#include "platform/log.hpp"
#include "platform/utf8_path.hpp"
#include "store/default_profile_dir.hpp"
#include "store/file_names.hpp"
#include "store/file_system.hpp"
#include "store/profile_format.hpp"
#include "text/case.hpp"

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

CredentialKey passwordKey(std::string_view login) {
  // The empty room marks the profile password, setting it apart from room entries, which always
  // carry a room name.
  return {text::toLower(login), {}};
}

// The "passwordPlain" an existing file still carries, if any.
std::string unmovedPasswordIn(const fs::path& path) {
  auto text = readFile(path);
  auto old = text ? decodeProfile(*text) : std::nullopt;
  return old ? old->PasswordPlain : std::string();
}

}  // namespace

ProfileStore::ProfileStore(std::string customProfileDir,
                           std::shared_ptr<CredentialStore> credentials)
    : customProfileDir_(std::move(customProfileDir)), credentials_(std::move(credentials)) {}

fs::path ProfileStore::profileDir() const {
  // The default folder is chosen from the current folder facts and is not created here.
  if (customProfileDir_.empty()) return chooseDefaultProfileDir(currentFolderFacts());
  fs::path dir = platform::pathFromUtf8(customProfileDir_);
  // A folder that cannot be made shows up later as a failed read or write.
  (void)makeFolders(dir);
  return dir;
}

std::optional<fs::path> ProfileStore::profilePath(std::string_view login) const {
  auto name = fileNameOf(kProfilePrefix, login);
  if (!name) return std::nullopt;
  return profileDir() / platform::pathFromUtf8(*name);
}

std::optional<LocalProfile> ProfileStore::loadProfile(std::string_view login) const {
  auto path = profilePath(login);
  auto text = path ? readFile(*path) : std::nullopt;
  auto profile = text ? decodeProfile(*text) : std::nullopt;
  if (!profile) return std::nullopt;
  const CredentialKey key = passwordKey(login);
  Lookup saved = credentials_->read(key);
  // Without a stored secret, the profile keeps the file's old "passwordPlain", if it has one.
  if (saved.secret) profile->PasswordPlain = std::move(*saved.secret);
  std::lock_guard lock(mutex_);
  // An answered lookup clears the unknown mark even when it found nothing, so a later save with an
  // empty password removes the entry.
  if (saved.answered) {
    passwordsNotRead_.erase(key.login);
  } else {
    passwordsNotRead_.insert(key.login);
  }
  return profile;
}

std::optional<Error> ProfileStore::saveProfile(const LocalProfile& profile) const {
  auto name = fileNameOf(kProfilePrefix, profile.Login);
  if (!name) return Error{"логин не может содержать «/» или «\\»"};
  const fs::path dir = profileDir();
  if (auto err = makeFolders(dir)) return err;
  const fs::path path = dir / platform::pathFromUtf8(*name);

  auto credentialError = updateSavedPassword(profile);
  // Until the credential store has accepted the change, an old plain password stays in the file.
  const std::string unmoved = credentialError ? unmovedPasswordIn(path) : std::string();
  // A failed file write returns its own error ahead of any credential error.
  if (auto err = replaceFile(path, encodeProfile(profile, unmoved))) return err;
  if (credentialError) credentialError->passwordOnly = true;
  return credentialError;
}

bool ProfileStore::savedPasswordUnknown(std::string_view login) const {
  const CredentialKey key = passwordKey(login);
  std::lock_guard lock(mutex_);
  return passwordsNotRead_.contains(key.login);
}

std::optional<Error> ProfileStore::updateSavedPassword(const LocalProfile& profile) const {
  const CredentialKey key = passwordKey(profile.Login);
  std::lock_guard lock(mutex_);
  // An empty password removes the stored entry, unless that entry is marked unknown, in which case
  // it is left as it is and no error is returned.
  if (profile.PasswordPlain.empty()) {
    if (passwordsNotRead_.contains(key.login)) return std::nullopt;
    return credentials_->remove(key);
  }
  auto err = credentials_->write(key, profile.PasswordPlain);
  if (err) {
    logf("[store] пароль профиля не сохранён: {}", err->text);
    // Whatever the store holds for this login is unknown now, so a later save of an empty
    // password must not remove it.
    passwordsNotRead_.insert(key.login);
  } else {
    passwordsNotRead_.erase(key.login);
  }
  return err;
}

std::vector<std::string> ProfileStore::ListProfiles() const {
  std::vector<std::string> logins;
  std::error_code ec;
  // Listing stops at the first iteration error. The logins gathered so far are still returned,
  // sorted.
  for (fs::directory_iterator it(profileDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (isFolderEntry(*it)) continue;
    // Folders are skipped, along with files whose names do not carry the profile prefix.
    if (auto login = loginOfFileName(kProfilePrefix, platform::utf8Of(it->path().filename()))) {
      logins.push_back(std::move(*login));
    }
  }
  std::sort(logins.begin(), logins.end());
  return logins;
}

}  // namespace plumo::store
