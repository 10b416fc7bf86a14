/*
 * Implements ProfileStore::removeProfiles. It collects every profile and history file in the
 * profile folder, deletes each one, and clears the credential entries tied to that file's login:
 * the profile password for a profile file, and every room password for a history file.
 */
#include <system_error>

#include "platform/utf8_path.hpp"
#include "store/file_names.hpp"
#include "store/profile.hpp"
#include "text/case.hpp"

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

void forgetPasswordsOf(CredentialStore& credentials, const std::string& fileName) {
  // A profile file name maps to the login's profile entry, which is the empty room.
  if (auto login = loginOfFileName(kProfilePrefix, fileName)) {
    (void)credentials.remove({text::toLower(*login), {}});
  }
  if (auto login = loginOfFileName(kHistoryPrefix, fileName)) {
    const std::string owner = text::toLower(*login);
    // The room entries are found through roomsOf. If the store gives no answer, nothing is
    // removed.
    for (const auto& room : credentials.roomsOf(owner).value_or(std::vector<std::string>{})) {
      (void)credentials.remove({owner, room});
    }
  }
}

}  // namespace

void ProfileStore::removeProfiles() const {
  std::vector<fs::path> doomed;
  std::error_code ec;
  for (fs::directory_iterator it(profileDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = platform::utf8Of(it->path().filename());
    // Folders are skipped, along with any name that carries neither prefix.
    if (!isFolderEntry(*it) &&
        (name.starts_with(kProfilePrefix) || name.starts_with(kHistoryPrefix))) {
      doomed.push_back(it->path());
    }
  }
  // A folder that cannot be listed completely is left alone.
  if (ec) return;
  for (const auto& path : doomed) {
    std::error_code ignored;
    // Errors from the file removal are ignored, and the passwords are cleared either way.
    fs::remove(path, ignored);
    forgetPasswordsOf(*credentials_, platform::utf8Of(path.filename()));
  }
}

}  // namespace plumo::store
