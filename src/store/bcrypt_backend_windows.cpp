/*
 * Backs bcrypt on Windows with the program's own Blowfish code. newSetting formats a 16-byte salt
 * drawn from the system-preferred generator, and crypt passes straight to bcryptCrypt.
 */
#include <windows.h>
// (windows.h first: bcrypt.h needs its types)
#include <bcrypt.h>

#include "store/bcrypt_backend.hpp"
#include "store/eks_blowfish.hpp"

namespace plumo::store::bcrypt_backend {

std::string newSetting(int cost) {
  blowfish::Salt salt;
  // If the random draw fails, the result is empty, so a salt that was never filled is never
  // formatted.
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt.data(), static_cast<ULONG>(salt.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  return blowfish::bcryptSetting(cost, salt);
}

std::string crypt(const std::string& password, const std::string& setting) {
  return blowfish::bcryptCrypt(password, setting);
}

}  // namespace plumo::store::bcrypt_backend
