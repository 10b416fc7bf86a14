/*
 * Hashes passwords with bcrypt at cost 10 and checks them against stored hashes through
 * bcrypt_backend. Passwords the backend cannot take are refused.
 */
#include "store/bcrypt.hpp"

#include "store/bcrypt_backend.hpp"

namespace plumo::store {

namespace {

constexpr int kCost = 10;

// A password that is too long or holds a NUL makes bcryptHash return an empty string and
// bcryptMatches return false.
bool hashable(std::string_view password) {
  return password.size() <= kBcryptMaxPasswordBytes &&
         password.find('\0') == std::string_view::npos;
}

// Once the sizes match, the time taken depends only on the length, not on where the strings
// differ.
bool equalInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string bcryptHash(std::string_view password) {
  if (!hashable(password)) return {};
  const std::string setting = bcrypt_backend::newSetting(kCost);
  // With no setting, nothing is hashed and the result is empty.
  if (setting.empty()) return {};
  return bcrypt_backend::crypt(std::string(password), setting);
}

bool bcryptMatches(std::string_view password, std::string_view hash) {
  // Passing the stored hash as the setting reuses its salt and cost, so the right password
  // reproduces the hash exactly.
  if (!hashable(password) || !hash.starts_with("$2")) return false;
  const std::string computed = bcrypt_backend::crypt(std::string(password), std::string(hash));
  return !computed.empty() && equalInConstantTime(computed, hash);
}

}  // namespace plumo::store
