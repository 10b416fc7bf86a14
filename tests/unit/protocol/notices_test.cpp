#include "protocol/notices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumo::protocol::notices {
namespace {

using Matcher = bool (*)(std::string_view);

struct NamedMatcher {
  const char* name;
  Matcher matches;
};

const std::vector<NamedMatcher>& systemMatchers() {
  static const std::vector<NamedMatcher> all{
      {"isDisplayUpdated", isDisplayUpdated},   {"isRoomPasswordCleared", isRoomPasswordCleared},
      {"isRoomPasswordSet", isRoomPasswordSet}, {"isPasswordUpdated", isPasswordUpdated},
      {"isRoomCreated", isRoomCreated},         {"isRoomEntered", isRoomEntered},
  };
  return all;
}

std::vector<std::string> matchersFiring(std::string_view text) {
  std::vector<std::string> names;
  for (const NamedMatcher& m : systemMatchers()) {
    if (m.matches(text)) names.emplace_back(m.name);
  }
  return names;
}

// Every notice the server writes is recognised by the client as that notice and as no other:
// the client runs all tests on every notice, so an overlap would trigger two reactions.
TEST(Notices, EachServerNoticeIsRecognisedAsItselfOnly) {
  const std::string room = "Лобби";
  const struct {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {roomCreated(room), {"isRoomCreated"}},
      {roomEntered(room), {"isRoomEntered"}},
      {alreadyInRoom(room), {"isRoomEntered"}},
      {roomPasswordSet(room), {"isRoomPasswordSet"}},
      {roomPasswordCleared(room), {"isRoomPasswordCleared"}},
      {std::string(kDisplayUpdated), {"isDisplayUpdated"}},
      {std::string(kPasswordUpdated), {"isPasswordUpdated"}},
  };
  for (const auto& c : cases) EXPECT_EQ(matchersFiring(c.text), c.want) << c.text;
}

TEST(Notices, ServerRefusalsAreRecognisedInAnyLetterCase) {
  EXPECT_TRUE(isAccountTaken(kLoginTaken));
  EXPECT_TRUE(isAccountTaken(kEmailTaken));
  EXPECT_TRUE(isNotInRoom(notInRoom("Лобби")));
  EXPECT_TRUE(isWrongRoomPassword(wrongRoomPassword("Лобби")));
  EXPECT_TRUE(isWrongRoomPassword("НЕВЕРНЫЙ ПАРОЛЬ"));
  EXPECT_TRUE(isRoomNotFound("Такой комнаты не существует"));
  EXPECT_TRUE(isAccountTaken("EMAIL УЖЕ ПРИВЯЗАН"));
  EXPECT_FALSE(isAccountTaken("Неверный email"));
  EXPECT_FALSE(isWrongRoomPassword(notInRoom("Лобби")));
}

// System notices are matched as written: a capitalised word makes another text.
TEST(Notices, SystemNoticesAreCaseSensitive) {
  EXPECT_FALSE(isRoomCreated("Комната \"Лобби\" создана"));
  EXPECT_FALSE(isRoomEntered("Вы вошли в комнату \"Лобби\""));
  EXPECT_FALSE(isPasswordUpdated("пароль обновлён"));
}

}  // namespace
}  // namespace plumo::protocol::notices
