#include "store/bcrypt.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumo::store {
namespace {

TEST(Bcrypt, HashesWithCostTenInTheStandardForm) {
  const std::string hash = bcryptHash("пароль");
  EXPECT_THAT(hash, ::testing::MatchesRegex(R"(\$2b\$10\$[./A-Za-z0-9]{53})"));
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
