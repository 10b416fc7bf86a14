#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/profile.hpp"

namespace plumo::store {

// A profile as read from its file. `PasswordPlain` holds the file's "passwordPlain", which only
// files from before the credential store have.
std::optional<LocalProfile> decodeProfile(std::string_view fileText);

// The file text of `profile`; its password is never written. `unmovedPassword` is an old
// "passwordPlain" that the credential store has not yet taken over: it stays until it has.
std::string encodeProfile(const LocalProfile& profile, std::string_view unmovedPassword);

}  // namespace plumo::store
