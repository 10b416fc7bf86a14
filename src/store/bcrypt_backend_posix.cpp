/*
 * Backs bcrypt with libxcrypt's reentrant calls. newSetting lets crypt_gensalt_rn draw its own
 * randomness (no entropy is passed), and crypt hashes into a per-call buffer. Every failure
 * becomes an empty string.
 */
#include <crypt.h>

#include <memory>

#include "store/bcrypt_backend.hpp"

namespace plumo::store::bcrypt_backend {

std::string newSetting(int cost) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (::crypt_gensalt_rn("$2b$", cost, nullptr, 0, setting, sizeof setting) == nullptr) return {};
  return setting;
}

// libxcrypt reports a failure as a text starting with '*'.
std::string crypt(const std::string& password, const std::string& setting) {
  // crypt_data is large, so it goes on the heap, and a fresh one per call keeps concurrent callers
  // apart.
  auto data = std::make_unique<crypt_data>();
  const char* out = ::crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof *data);
  if (out == nullptr || out[0] == '*') return {};
  return out;
}

}  // namespace plumo::store::bcrypt_backend
