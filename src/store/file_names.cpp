/*
 * Maps logins to profile and history file names and back, and tells folder entries apart in
 * listings.
 */
#include "store/file_names.hpp"

#include <system_error>

#include "text/case.hpp"

namespace plumo::store {

std::optional<std::string> fileNameOf(std::string_view prefix, std::string_view login) {
  // Rejecting separators keeps the name to one path component. The login is lower-cased, so "Bob"
  // and "bob" share one file.
  if (login.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  std::string name(prefix);
  name += text::toLower(login);
  name += kJsonSuffix;
  return name;
}

bool isFolderEntry(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is not a folder here. On error the
  // status is not a directory, which gives false.
  return std::filesystem::is_directory(entry.symlink_status(ec));
}

std::optional<std::string> loginOfFileName(std::string_view prefix, std::string_view fileName) {
  // The size check rules out a prefix and suffix that overlap. "profile_.json" still passes and
  // gives an empty login.
  if (fileName.size() < prefix.size() + kJsonSuffix.size() || !fileName.starts_with(prefix) ||
      !fileName.ends_with(kJsonSuffix)) {
    return std::nullopt;
  }
  fileName.remove_prefix(prefix.size());
  fileName.remove_suffix(kJsonSuffix.size());
  return std::string(fileName);
}

}  // namespace plumo::store
