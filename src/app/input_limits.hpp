#pragma once

#include <cstddef>

namespace plumo {

// Typing caps, in code points, on fields the server sets no limit for; the limits both sides
// agree on are in protocol/limits.hpp.
inline constexpr std::size_t kServerAddressChars = 64;
inline constexpr std::size_t kTypedPasswordChars = 64;

}  // namespace plumo
