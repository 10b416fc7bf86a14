#include "core/password.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>

#include "store/bcrypt.hpp"

namespace plumo::server {

namespace {

std::string sha256Hex(std::string_view password) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest.data());
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0xf]);
  }
  return hex;
}

}  // namespace

std::string hashPassword(std::string_view password) {
  return store::bcryptHash(sha256Hex(password));
}

bool passwordMatches(std::string_view password, std::string_view hash) {
  return !hash.empty() && store::bcryptMatches(sha256Hex(password), hash);
}

const std::string& decoyHash() {
  static const std::string hash = hashPassword(randomPassword());
  return hash;
}

std::string randomPassword() {
  // The password is read from a file and typed by hand: no 0/O, 1/l/I, no 5/S, 2/Z. No f/F
  // either: on the client's password prompt that key opens the password recovery.
  constexpr std::string_view kAlphabet = "abcdeghijkmnpqrstuvwxyzABCDEGHJKLMNPQRTUVWXY346789";
  constexpr std::size_t kLength = 12;
  // Bytes past the last whole multiple of the alphabet's size are drawn again, so that every
  // character is equally likely.
  constexpr unsigned kUnbiasedBelow = 256 - 256 % kAlphabet.size();
  std::string password;
  while (password.size() < kLength) {
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) != 1) return {};
    if (byte < kUnbiasedBelow) password.push_back(kAlphabet[byte % kAlphabet.size()]);
  }
  return password;
}

}  // namespace plumo::server
