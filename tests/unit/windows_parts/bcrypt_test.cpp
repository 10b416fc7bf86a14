// The Windows build's own bcrypt against libxcrypt, which the Linux build uses: the same
// password and setting must give the same text, byte for byte.
#include <crypt.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "store/eks_blowfish.hpp"

namespace plumo::store::blowfish {
namespace {

// libxcrypt's answer, empty where it refuses the setting.
std::string libxcrypt(const std::string& password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  const char* out = ::crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof *data);
  return out == nullptr || out[0] == '*' ? std::string() : std::string(out);
}

TEST(Bcrypt, GivesLibxcryptsHashes) {
  const std::string salt = "abcdefghijklmnopqrstuu";
  const std::string seventyTwo(72, 'z');
  struct Case {
    std::string password;
    std::string setting;
  } cases[] = {
      {"", "$2b$04$" + salt},
      {"U*U", "$2b$05$CCCCCCCCCCCCCCCCCCCCC."},
      {"пароль", "$2b$10$" + salt},  // the client's cost
      {"пароль", "$2a$04$" + salt},
      {"пароль", "$2y$04$" + salt},
      {"пароль", "$2x$04$" + salt},        // the old sign-extension reading of bytes past 0x7f
      {"\xff\xff\xa3", "$2a$04$" + salt},  // the one case "$2a$" marks
      {"\xff\xff\xa3", "$2b$04$" + salt},
      {"\xa3", "$2x$04$" + salt},
      {seventyTwo, "$2b$04$" + salt},
      {seventyTwo + "ignored", "$2b$04$" + salt},    // bytes past 72 do not count
      {std::string("ab\0cd", 5), "$2b$04$" + salt},  // crypt(3) stops at a NUL
      {"pw", "$2b$04$abcdefghijklmnopqrstuv"},       // the salt's last character is reduced
      {"pw", "$2b$04$" + salt + "yvPXIbu7xe6/CED2DzX8z6Si09MlzlW"},  // a whole hash
      {"pw", "$2b$04$" + salt + "yvPXI"},
      // refused settings
      {"pw", "$2b$03$" + salt},
      {"pw", "$2b$32$" + salt},
      {"pw", "$2c$04$" + salt},
      {"pw", "$2b$04$abcdefghijklmnopqrstu!"},
      {"pw", "$2b$04$short"},
      {"pw", "$2b$04$" + salt + " "},
      {"pw", "$2b$04$" + salt + "yvPXIbu7xe6/CED2DzX8z6Si09Mlzl!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.password) + " " + c.setting);
    const std::string expected = libxcrypt(c.password, c.setting);
    const std::string ours = bcryptCrypt(c.password, c.setting);
    if (expected.empty()) {
      EXPECT_EQ(ours, "") << "libxcrypt refuses this setting";
    } else {
      EXPECT_EQ(ours, expected);
    }
  }
}

TEST(Bcrypt, RandomPasswordsAndSaltsGiveLibxcryptsHashes) {
  std::mt19937 random(72);
  for (int i = 0; i < 60; ++i) {
    Salt salt;
    for (auto& byte : salt) byte = static_cast<std::uint8_t>(random());
    char expectedSetting[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(::crypt_gensalt_rn("$2b$", 4, reinterpret_cast<const char*>(salt.data()), salt.size(),
                                 expectedSetting, sizeof expectedSetting),
              nullptr);
    const std::string setting = bcryptSetting(4, salt);
    ASSERT_EQ(setting, expectedSetting);

    std::string password(random() % 80, '\0');
    for (auto& c : password) c = static_cast<char>(1 + random() % 255);
    ASSERT_EQ(bcryptCrypt(password, setting), libxcrypt(password, setting))
        << testing::PrintToString(password) << " " << setting;
  }
}

}  // namespace
}  // namespace plumo::store::blowfish
