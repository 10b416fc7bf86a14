#include <gtest/gtest.h>

#include "plumo_session.hpp"

namespace plumo::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);

// On 80x24 the 70x17 box stands 5 cells from the left and 3 lines from the top (the odd free
// line goes to the bottom). Inside the border and padding the body starts at row 5, column 10.
constexpr int kTop = 3;
constexpr int kLeft = 5;
constexpr int kBodyLeft = 10;
constexpr int kFirstButtonRow = 14;

struct Button {
  std::string text;
  int textCol;  // each button line is centred on its own in the 60-cell body
};
const std::vector<Button> kButtons = {{"Регистрация", 34}, {"Настройки", 35}, {"Выход", 37}};

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = startPlumo();
    ASSERT_TRUE(s_);
    ASSERT_TRUE(s_->waitForText("Выход", kStartTimeout)) << s_->screenText();
  }

  bool selected(int index) const {
    Cell c = s_->cell(kFirstButtonRow + index, kButtons[index].textCol);
    return c.bg == 212 && c.fg == 0 && c.bold;
  }

  bool blankInBody(int row) const {
    for (int col = kBodyLeft; col < kBodyLeft + 60; ++col) {
      if (s_->cell(row, col).text != " ") return false;
    }
    return true;
  }

  int selectedIndex() const {
    for (int i = 0; i < 3; ++i) {
      if (selected(i)) return i;
    }
    return -1;
  }

  std::unique_ptr<Session> s_;
};

TEST_F(Menu, BoxIsCentredWithTitleLogoAndThreeButtons) {
  EXPECT_TRUE(s_->altScreen());
  const int right = kLeft + 69;
  const int bottom = kTop + 16;
  EXPECT_EQ(s_->cell(kTop, kLeft).text, "╭") << s_->screenText();
  EXPECT_EQ(s_->cell(kTop, right).text, "╮");
  EXPECT_EQ(s_->cell(bottom, kLeft).text, "╰");
  EXPECT_EQ(s_->cell(bottom, right).text, "╯");
  EXPECT_EQ(s_->cell(kTop, kLeft).fg, 241);
  EXPECT_EQ(s_->cell(kTop + 8, right).text, "│");
  EXPECT_EQ(s_->row(kTop - 1), std::string(80, ' '));

  // The title line spans the logo's width: name on the left, version at the right edge.
  EXPECT_EQ(s_->find("plumo")->row, kTop + 2);
  std::optional<Position> version = s_->find("ver 0.5");
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, (Position{kTop + 2, kBodyLeft + 60 - 7}));
  Cell v = s_->cell(version->row, version->col);
  EXPECT_EQ(v.fg, 245);
  EXPECT_TRUE(v.italic);

  // Six logo rows: the first letter in red in the first 10 cells, the rest in the accent.
  int redCells = 0;
  int accentCells = 0;
  for (int row = kTop + 4; row < kTop + 10; ++row) {
    for (int col = kBodyLeft; col < kBodyLeft + 60; ++col) {
      Cell c = s_->cell(row, col);
      if (c.text == " ") continue;
      const bool firstLetter = col < kBodyLeft + 10;
      EXPECT_TRUE(c.bold) << row << "," << col;
      EXPECT_EQ(c.fg, firstLetter ? 196 : 212) << row << "," << col;
      ++(firstLetter ? redCells : accentCells);
    }
  }
  EXPECT_GT(redCells, 0);
  EXPECT_GT(accentCells, 0);
  // One empty line between the title and the logo, and between the logo and the buttons.
  EXPECT_TRUE(blankInBody(kTop + 3));
  EXPECT_FALSE(blankInBody(kTop + 4));
  EXPECT_FALSE(blankInBody(kTop + 9));
  EXPECT_TRUE(blankInBody(kTop + 10));

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s_->find(kButtons[i].text), (Position{kFirstButtonRow + i, kButtons[i].textCol}))
        << s_->screenText();
  }
  // The selected button is drawn with its padding: 3 cells and a blank on each side.
  const int buttonLeft = kButtons[0].textCol - 4;
  const int buttonRight = kButtons[0].textCol + 11 + 3;
  EXPECT_EQ(s_->cell(kFirstButtonRow, buttonLeft).bg, 212);
  EXPECT_EQ(s_->cell(kFirstButtonRow, buttonRight).bg, 212);
  EXPECT_EQ(s_->cell(kFirstButtonRow, buttonLeft - 1).bg, std::nullopt);
  EXPECT_EQ(s_->cell(kFirstButtonRow, buttonRight + 1).bg, std::nullopt);
  EXPECT_EQ(selectedIndex(), 0);
  EXPECT_EQ(s_->cell(kFirstButtonRow + 1, kButtons[1].textCol).bg, std::nullopt);
}

TEST_F(Menu, ArrowsAndLettersMoveTheSelectionWithinTheButtons) {
  struct Step {
    std::string key;
    int want;
  };
  // A key that changes nothing is followed by one that would land elsewhere had it wrapped.
  for (const Step& step :
       {Step{"down", 1}, Step{"down", 2}, Step{"down", 2}, Step{"up", 1}, Step{"k", 0},
        Step{"k", 0}, Step{"up", 0}, Step{"j", 1}, Step{"x", 1}, Step{"j", 2}}) {
    ASSERT_TRUE(s_->press(step.key));
    EXPECT_TRUE(s_->waitFor([&] { return selectedIndex() == step.want; }))
        << "after " << step.key << " selected " << selectedIndex();
  }
}

TEST_F(Menu, RussianLayoutLettersOfJAndKMoveTheSelectionToo) {
  for (const auto& [key, want] :
       std::vector<std::pair<std::string, int>>{{"о", 1}, {"О", 2}, {"л", 1}, {"Л", 0}}) {
    ASSERT_TRUE(s_->press(key));
    EXPECT_TRUE(s_->waitFor([&, want = want] { return selectedIndex() == want; }))
        << "after " << key << " selected " << selectedIndex();
  }
}

TEST_F(Menu, LeftAloneWritesNothing) {
  s_->idle(std::chrono::milliseconds(500));  // the first frame may come in more than one write
  EXPECT_EQ(s_->idle(std::chrono::seconds(10)), 0u);
}

class MenuQuit : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(MenuQuit, ExitsZeroOnTheNormalScreenWithModesRestored) {
  auto s = startPlumo();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("Выход", kStartTimeout)) << s->screenText();
  for (const std::string& key : GetParam()) ASSERT_TRUE(s->press(key));
  EXPECT_EQ(s->waitForExit(std::chrono::seconds(10)), 0) << s->screenText();
  EXPECT_FALSE(s->altScreen());
  EXPECT_EQ(s->find("Выход"), std::nullopt) << s->screenText();
  EXPECT_TRUE(echoAndCanonical(*s));
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuQuit,
                         ::testing::Values(std::vector<std::string>{"q"},
                                           std::vector<std::string>{"ctrl+c"},
                                           std::vector<std::string>{"й"},
                                           std::vector<std::string>{"Й"},
                                           std::vector<std::string>{"down", "down", "enter"}));

}  // namespace
}  // namespace plumo::e2e
