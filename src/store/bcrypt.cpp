#include "store/bcrypt.hpp"

#include <crypt.h>

#include <memory>

namespace plumo::store {

namespace {

constexpr int kCost = 10;

bool hashable(std::string_view password) {
  return password.size() <= kBcryptMaxPasswordBytes &&
         password.find('\0') == std::string_view::npos;
}

// crypt_rn of the password with `setting` (a salt or a whole hash); empty on failure, which
// libxcrypt reports as a text starting with '*'.
std::string cryptWith(std::string_view password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  const std::string phrase(password);
  const char* out = ::crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof *data);
  if (out == nullptr || out[0] == '*') return {};
  return out;
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string bcryptHash(std::string_view password) {
  if (!hashable(password)) return {};
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (::crypt_gensalt_rn("$2b$", kCost, nullptr, 0, salt, sizeof salt) == nullptr) return {};
  return cryptWith(password, salt);
}

bool bcryptMatches(std::string_view password, std::string_view hash) {
  if (!hashable(password) || !hash.starts_with("$2")) return false;
  const std::string computed = cryptWith(password, std::string(hash));
  return !computed.empty() && equalInConstantTime(computed, hash);
}

}  // namespace plumo::store
