#include "store/bcrypt.hpp"

#include <gtest/gtest.h>

namespace plumo::store {
namespace {

TEST(Bcrypt, HashesWithCostTenInTheStandardForm) {
  const std::string hash = bcryptHash("пароль");
  // (no regular expression: GoogleTest's own, used on Windows, has no repetition counts)
  EXPECT_TRUE(hash.starts_with("$2b$10$")) << hash;
  EXPECT_EQ(hash.size(), 60u);
  EXPECT_EQ(
      hash.find_first_not_of("./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 7),
      std::string::npos)
      << hash;
  EXPECT_NE(bcryptHash("пароль"), hash);  // a fresh salt every time
  EXPECT_TRUE(bcryptMatches("пароль", hash));
  EXPECT_FALSE(bcryptMatches("Пароль", hash));
  EXPECT_FALSE(bcryptMatches("пароль", "not a hash"));
}

TEST(Bcrypt, RefusesPasswordsItCannotHashWhole) {
  const std::string longest(kBcryptMaxPasswordBytes, 'a');
  const std::string hash = bcryptHash(longest);
  EXPECT_TRUE(bcryptMatches(longest, hash));
  EXPECT_FALSE(bcryptMatches(longest + "b", hash));
  EXPECT_EQ(bcryptHash(longest + "b"), "");
  EXPECT_EQ(bcryptHash(std::string("a\0b", 3)), "");
}

}  // namespace
}  // namespace plumo::store
