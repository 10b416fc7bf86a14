#pragma once

#include <string>
#include <string_view>

namespace plumo::store {

// bcrypt ignores every byte of a password past this many.
inline constexpr std::size_t kBcryptMaxPasswordBytes = 72;

// The bcrypt hash of the password's bytes with cost 10, in the standard "$2b$10$..." text.
// Empty when the password cannot be hashed faithfully: longer than 72 bytes, or holding a NUL
// byte (the hasher would silently use only part of it).
std::string bcryptHash(std::string_view password);

// True when `hash` is a bcrypt hash of exactly `password`.
bool bcryptMatches(std::string_view password, std::string_view hash);

}  // namespace plumo::store
