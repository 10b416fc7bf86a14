/*
 * Tests the theme's drawing helpers: logo row widths, centring and padding by display width, and
 * renderInputField's boxed field. The input field fixture fixes the color profile to 256 colours
 * so the escape codes it emits can be searched for.
 */
#include "app/theme.hpp"

#include <gtest/gtest.h>

#include "app/input_field.hpp"
#include "text/width.hpp"
#include "tui/color_profile.hpp"
#include "tui/layout.hpp"

namespace plumo {
namespace {

// Empty pieces are kept, so a trailing newline yields a last empty line.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('\n', start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Each logo row is a 10-cell first part plus a 50-cell rest, which is why the logo is 60 wide.
TEST(Theme, LogosKeepTheirShapes) {
  for (const auto& row : logoLines) {
    EXPECT_EQ(text::displayWidth(row.first), 10);
    EXPECT_EQ(text::displayWidth(row.rest), 50);
  }
  for (const auto& row : logoChatLines) {
    EXPECT_EQ(text::displayWidth(row.first), 7);
    EXPECT_EQ(text::displayWidth(row.rest), 28);
  }
  EXPECT_EQ(tui::width(renderLogo()), 60);
  EXPECT_EQ(tui::height(renderLogo()), 6);
  const std::string chat = renderChatLogo();
  EXPECT_EQ(chat.front(), '\n');
  EXPECT_EQ(tui::height(chat), 5);
}

// "ab" in 5 leaves 3 spare cells, one on the left and two on the right; a line wider than the
// width is left as it is.
TEST(Theme, CenterBlockCentresEachLineAndLeavesWideOnes) {
  EXPECT_EQ(centerBlock("ab\nabcdefgh\nc", 5), " ab  \nabcdefgh\n  c  ");
  EXPECT_EQ(centerBlock("Жж", 5), " Жж  ");
}

// Pads to the count or cuts down to it; "Настройки" cut to 4 is "Наст".
TEST(Theme, PadRightCountsCodePoints) {
  EXPECT_EQ(padRight("Вход", 6), "Вход  ");
  EXPECT_EQ(padRight("Вход", 4), "Вход");
  EXPECT_EQ(padRight("Настройки", 4), "Наст");
  EXPECT_EQ(padRight("x", 0), "");
}

class InputFieldTest : public ::testing::Test {
 protected:
  // The cursor cell's background code "48;5;15" is searched for in InactiveFieldHasNoCursor, so
  // the profile must be fixed first.
  void SetUp() override { tui::setColorProfile(tui::ColorProfile::Ansi256); }

  // The content line between the border characters, styling removed.
  static std::string content(const std::string& field) {
    // Row 2 is the content row, after the label and top border; the first 10 columns are the
    // field's left indent.
    std::string line = tui::stripAnsi(lines(field).at(2));
    line.erase(0, 10);
    const std::string bar = "│";
    return line.substr(bar.size(), line.size() - 2 * bar.size());
  }
};

// With width 5 the window slides so the cursor stays in view: cursor 6 in "abcdefgh" shows
// "cdefg"; cursors outside the text are clamped.
TEST_F(InputFieldTest, WindowFollowsTheCursor) {
  struct Case {
    std::string value;
    int64_t cursor;
    std::string shown;  // padding, blank, text and cursor cell, blank, padding
  } cases[] = {
      {"", 0, "   " + std::string(4, ' ') + "  "},
      {"abcdefgh", 0, "  abcde  "},
      {"abcdefgh", 6, "  cdefg  "},
      {"abcdefgh", 8, "  defgh   "},  // the cursor cell after the text widens the line
      {"abc", -4, "  abc    "},
      {"abc", 40, "  abc    "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content(renderInputField({"Логин", c.value, c.cursor, true, false, 5}, true)),
              c.shown)
        << c.value << " @" << c.cursor;
  }
}

TEST_F(InputFieldTest, CursorBlinkKeepsTheWidthAndMaskHidesText) {
  const std::string on = renderInputField({"Пароль", "пар", 3, true, true, 10}, true);
  const std::string off = renderInputField({"Пароль", "пар", 3, true, true, 10}, false);
  EXPECT_EQ(tui::stripAnsi(on), tui::stripAnsi(off));
  EXPECT_NE(on, off);
  // The mask shows one asterisk per code point; 2 padding, 10 width, 2 padding make 14 cells.
  EXPECT_EQ(content(on), "  ***" + std::string(8, ' ') + " ");
  // The 16 extra cells are the 10-cell indent, two borders and two padding cells on each side.
  EXPECT_EQ(tui::width(on), 10 + 16);
  const auto rows = lines(on);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(tui::stripAnsi(rows[0]), std::string(10, ' ') + "Пароль:     ");
}

TEST_F(InputFieldTest, InactiveFieldHasNoCursor) {
  const std::string field = renderInputField({"Логин", "ab", 1, false, false, 5}, true);
  EXPECT_EQ(field.find("48;5;15"), std::string::npos);
  const std::string active = renderInputField({"Логин", "ab", 1, true, false, 5}, true);
  EXPECT_NE(active.find("48;5;15"), std::string::npos);
}

}  // namespace
}  // namespace plumo
