#pragma once

#include <string>
#include <string_view>

namespace plumo::store::bcrypt_backend {

// The system's side of bcrypt: libxcrypt on Linux, the program's own on Windows.

// A fresh "$2b$<cost>$<salt>" setting with a salt from the system's random source; empty when
// there is no randomness to be had.
std::string newSetting(int cost);

// crypt(3) of the password with `setting` (a setting or a whole hash); empty on failure.
std::string crypt(const std::string& password, const std::string& setting);

}  // namespace plumo::store::bcrypt_backend
