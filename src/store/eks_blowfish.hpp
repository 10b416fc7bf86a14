#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace plumo::store::blowfish {

// bcrypt of its own for the Windows build, where there is no libxcrypt. It gives the same
// texts as libxcrypt's bcrypt for the same password and setting, byte for byte, the
// "$2a$", "$2b$", "$2x$" and "$2y$" variants included.

struct InitialState {
  std::array<std::uint32_t, 18> p;
  std::array<std::array<std::uint32_t, 256>, 4> s;
};
extern const InitialState kInitialState;

using Salt = std::array<std::uint8_t, 16>;

// "$2b$<cost>$" and the salt in bcrypt's base-64 alphabet. `cost` is 4 to 31.
std::string bcryptSetting(int cost, const Salt& salt);

// The hash of the password's bytes up to its first NUL (as crypt(3) sees them) under
// `setting` (a setting or a whole hash: its first 29 characters count). Empty when the setting
// is not a valid bcrypt setting.
std::string bcryptCrypt(std::string_view password, std::string_view setting);

}  // namespace plumo::store::blowfish
