#include "core/password.hpp"

#include <gtest/gtest.h>

#include <set>

namespace plumo::server {
namespace {

// A recovered password is typed by hand on the client's password prompt, where f/F open the
// recovery, and read from a file, where 0/O, 1/l/I, 5/S and 2/Z look alike.
TEST(RandomPassword, AvoidsTheRecoveryKeyAndLookalikes) {
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    const std::string password = randomPassword();
    ASSERT_EQ(password.size(), 12u);
    EXPECT_EQ(password.find_first_of("fF0O1lI5S2Z"), std::string::npos) << password;
    for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
    seen.insert(password);
  }
  EXPECT_EQ(seen.size(), 300u);
}

}  // namespace
}  // namespace plumo::server
