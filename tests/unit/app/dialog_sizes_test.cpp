// Every dialog and the help window on the smallest terminal drawn in full and on the default
// one: the screen never grows past the terminal, and what the user acts on stays in sight.
#include "chat_fixture.hpp"

namespace plumo::chat_test {
namespace {

std::vector<protocol::Member> manyMembers(int n) {
  std::vector<protocol::Member> out;
  for (int i = 1; i <= n; ++i) {
    const std::string id = "u" + std::to_string(i);
    out.push_back(protocol::Member{id, id, "Участник " + std::to_string(i), false, false});
  }
  out[0].Login = "me";
  out[0].IsOwner = true;
  return out;
}

class DialogSizesTest : public ChatTest {
 protected:
  // The dialog fills the terminal exactly: no line beyond its height or width.
  void expectFits(int w, int h) {
    const std::string drawn = model.View();
    EXPECT_EQ(tui::height(drawn), h) << w << "x" << h << "\n" << screen();
    EXPECT_LE(tui::width(drawn), w) << w << "x" << h << "\n" << screen();
  }
  bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }
};

constexpr std::pair<int, int> kSizes[] = {{kMinWindowWidth, kMinWindowHeight}, {80, 24}};

TEST_F(DialogSizesTest, HelpWindowScrollsToItsLastLine) {
  for (const auto& [w, h] : kSizes) {
    model.Update(tui::WindowSizeEvent{w, h});
    model.openHelp();
    expectFits(w, h);
    EXPECT_TRUE(shows("Команды и горячие клавиши:")) << screen();
    // On 80 x 24 the whole text fits once the blank lines around it go.
    EXPECT_EQ(shows("прокрутка (1–"), h < 24) << "a hint says the text goes on\n" << screen();
    for (int i = 0; i < 30 && !shows("Нажмите Enter или Esc, чтобы закрыть."); ++i) press("down");
    EXPECT_TRUE(shows("Нажмите Enter или Esc, чтобы закрыть.")) << screen();
    expectFits(w, h);
    press("pgup");
    press("pgup");
    EXPECT_TRUE(shows("Команды и горячие клавиши:")) << screen();
    press("esc");
    EXPECT_EQ(model.md, modeNone);
  }
  model.Update(tui::WindowSizeEvent{100, 40});
  model.openHelp();
  EXPECT_FALSE(shows("прокрутка (")) << "the whole text fits: no hint";
  EXPECT_TRUE(shows("    Команды и горячие клавиши:")) << "the padding is as usual";
}

TEST_F(DialogSizesTest, AdminDialogKeepsTheSelectionAndItsHelpInSight) {
  enterRoom("Chess", manyMembers(40));
  model.rooms["chess"]->Owner = "Я";
  for (const auto& [w, h] : kSizes) {
    model.Update(tui::WindowSizeEvent{w, h});
    model.openAdminDialog();
    ASSERT_EQ(model.md, modeAdmin);
    for (int i = 1; i <= 40; ++i) {
      expectFits(w, h);
      EXPECT_TRUE(shows("> Участник " + std::to_string(i) + " ")) << i << "\n" << screen();
      EXPECT_TRUE(shows("Esc  — назад")) << screen();
      EXPECT_TRUE(shows(" из 40")) << screen();
      press("down");
    }
    press("esc");
  }
}

TEST_F(DialogSizesTest, FormsFitTheNarrowestTerminal) {
  enterRoom("Chess");
  store::RoomEntry owned;
  owned.Name = "Chess";
  owned.IsAdmin = true;
  model.myRooms.myRoomsList = {owned};
  for (const auto& [w, h] : kSizes) {
    model.Update(tui::WindowSizeEvent{w, h});
    model.openCreateRoomForm();
    model.modalErr = "Комната с таким именем уже существует";
    expectFits(w, h);
    EXPECT_TRUE(shows("Esc  — отмена")) << screen();
    EXPECT_TRUE(shows("0 / 50")) << screen();
    press("esc");
    for (const bool rename : {true, false}) {
      model.openEditRoom(rename);
      expectFits(w, h);
      EXPECT_TRUE(shows("Esc — назад")) << screen();
      if (rename) {
        EXPECT_TRUE(shows("5 / 50")) << screen();
      }
      press("esc");
    }
  }
}

}  // namespace
}  // namespace plumo::chat_test
