/*
 * Tests the start menu: its items follow whether a profile exists, keys move and quit, the
 * registration and settings entries prepare the form, and the box is laid out on the screen.
 * MenuTest builds the menu and sizes the model to 100 x 40 before each test. It reads the screen
 * as plain lines with escape sequences removed.
 */
#include <gtest/gtest.h>

#include "app/build_settings.hpp"
#include "app/model.hpp"
#include "tui/layout.hpp"

namespace plumo {
namespace {

tui::KeyEvent key(std::string name) {
  tui::KeyEvent k{name, "", false, false};
  // Only one-byte names also carry text. Cyrillic letters take two bytes in UTF-8, so those keys
  // arrive with a name only, and the menu must match them by name.
  if (name.size() == 1) k.text = name;
  return k;
}

class MenuTest : public ::testing::Test {
 protected:
  Model model{Services{}};

  void SetUp() override {
    model.rebuildMenu();
    model.Update(tui::WindowSizeEvent{100, 40});
  }

  // The view is split at each newline. A final piece is kept even when empty, so the line count
  // equals the rows drawn when the view has no trailing newline.
  std::vector<std::string> screenLines() {
    std::string plain = tui::stripAnsi(model.View());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
      std::size_t end = plain.find('\n', start);
      out.push_back(plain.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) return out;
      start = end + 1;
    }
  }
};

TEST_F(MenuTest, ItemsFollowTheProfile) {
  EXPECT_EQ(model.menuItems, (std::vector<std::string>{"Регистрация", "Настройки", "Выход"}));
  model.hasProfile = true;
  // An index out of range after the rebuild falls back to 0.
  model.menuIdx = 5;
  model.rebuildMenu();
  EXPECT_EQ(model.menuItems, (std::vector<std::string>{"Войти", "Настройки", "Выход"}));
  EXPECT_EQ(model.menuIdx, 0);
}

TEST_F(MenuTest, SelectionMovesWithinTheItems) {
  struct Step {
    std::string key;
    int64_t idx;
  } steps[] = {{"up", 0}, {"k", 0}, {"down", 1}, {"j", 2}, {"down", 2}, {"k", 1},
               {"x", 1},  {"о", 2}, {"Л", 1},    {"л", 0}, {"О", 1},    {"K", 1}};
  for (const auto& s : steps) {
    model.Update(key(s.key));
    EXPECT_EQ(model.menuIdx, s.idx) << s.key;
  }
}

TEST_F(MenuTest, QuitKeysAndExitItemQuit) {
  for (std::string k : {"q", "ctrl+c", "й", "Й"}) {
    Cmd cmd = model.Update(key(k));
    EXPECT_NE(cmd.as<Cmd::Quit>(), nullptr) << k;
  }
  model.menuIdx = 2;
  EXPECT_NE(model.Update(key("enter")).as<Cmd::Quit>(), nullptr);
}

TEST_F(MenuTest, RegistrationClearsTheFormButTheServer) {
  model.fields = {"bob", "Боб", "b@example.org", "other:1", "secret"};
  model.statusMsg = "Настройки сохранены";
  // With no profile, the first item is registration. It opens Settings on the login field with the
  // form cleared except for the server, which is set back to the default, and it clears the status
  // line.
  model.Update(key("enter"));
  EXPECT_EQ(model.scr, screenSettings);
  EXPECT_EQ(model.fieldIdx, fieldLogin);
  EXPECT_EQ(model.fields, (std::array<std::string, 5>{"", "", "", defaultServerAddress(), ""}));
  EXPECT_TRUE(model.statusMsg.empty());
}

// An address given on the command line replaces the build's default for every new form.
TEST(MenuServerOverride, NewFormsStartWithTheGivenAddress) {
  Services services;
  services.defaultServer = "cli.example:7000";
  Model model(services);
  EXPECT_EQ(model.fields[fieldServer], "cli.example:7000");
  model.rebuildMenu();
  model.Update(tui::WindowSizeEvent{100, 40});
  model.fields[fieldServer] = "other:1";
  model.Update(key("enter"));
  EXPECT_EQ(model.scr, screenSettings);
  EXPECT_EQ(model.fields[fieldServer], "cli.example:7000");
}

TEST_F(MenuTest, SettingsPutsTheCursorAtTheEndOfTheServer) {
  // The cursor is counted in code points: "сервер:9000" is 6 + 1 + 4 = 11. Opening Settings also
  // resets the tab to the first.
  model.fields[fieldServer] = "сервер:9000";
  model.settingsTab = 2;
  model.Update(key("down"));
  model.Update(key("enter"));
  EXPECT_EQ(model.scr, screenSettings);
  EXPECT_EQ(model.fieldIdx, fieldServer);
  EXPECT_EQ(model.fieldCursor, 11);
  EXPECT_EQ(model.settingsTab, 0);
}

TEST_F(MenuTest, BoxIsCentredWithTitleLogoAndButtons) {
  const auto lines = screenLines();
  ASSERT_EQ(lines.size(), 40u);
  // Box: 60 inner + 8 padding + 2 border = 70 wide; 1 + title, gap, 6 logo, gap, 3 buttons + 2.
  const int boxHeight = 2 + 1 + 1 + 1 + 6 + 1 + 3 + 2;
  const int top = (40 - boxHeight) / 2;
  EXPECT_EQ(
      lines[top], std::string(15, ' ') + "╭" + [] {
        std::string s;
        for (int i = 0; i < 68; ++i) s += "─";
        return s;
      }() + "╮" + std::string(15, ' '));
  EXPECT_NE(lines[top + 2].find("☭ plumo"), std::string::npos);
  EXPECT_NE(lines[top + 2].find("ver 0.5    │"), std::string::npos);
  EXPECT_NE(lines[top + 11].find(" Регистрация "), std::string::npos);
  EXPECT_NE(lines[top + 13].find(" Выход "), std::string::npos);
}

TEST_F(MenuTest, StatusLineSitsBetweenLogoAndButtons) {
  model.statusMsg = "Профиль удалён";
  const auto lines = screenLines();
  std::size_t status = 0, firstButton = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("Профиль удалён") != std::string::npos) status = i;
    if (lines[i].find("Регистрация") != std::string::npos) firstButton = i;
  }
  ASSERT_NE(status, 0u);
  // The status line takes the gap before the buttons, one blank line above the first.
  EXPECT_EQ(firstButton, status + 2);
}

TEST_F(MenuTest, TheSmallestWindowHoldsTheWholeBox) {
  model.Update(tui::WindowSizeEvent{kMinWindowWidth, kMinWindowHeight});
  const auto lines = screenLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMinWindowHeight));
  EXPECT_EQ(lines[0].rfind("╭", 0), 0u);
  EXPECT_NE(lines[16].find("╰"), std::string::npos);
  EXPECT_NE(lines[13].find(" Выход "), std::string::npos);
}

}  // namespace
}  // namespace plumo
