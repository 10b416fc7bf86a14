/*
 * Checks that Style::render lays text out as a rectangle with padding, border and margins, and
 * emits ANSI SGR sequences that depend on the process-wide colour profile. Some cases compare the
 * raw output byte for byte, which fixes the attribute order and where resets fall. Others first
 * strip sequences with stripAnsi, so only the cells and line structure count. The fixture puts the
 * profile back to 256 colours around each test, so a switch to sixteen colours or no colour does
 * not leak. Detection of the profile from the environment and the mapping to basic colours are
 * checked as plain functions.
 */
#include "tui/style.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tui/color_profile.hpp"
#include "tui/layout.hpp"

namespace plumo::tui {
namespace {

// Styles read the process-wide colour profile; every test starts from 256 colours and
// leaves it so.
class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override { setColorProfile(ColorProfile::Ansi256); }
  void TearDown() override { setColorProfile(ColorProfile::Ansi256); }
};

// Trace of the second case: background, foreground and bold are set in that call order, yet the
// text gets one combined sequence, bold first, then foreground, then background. The three padding
// blanks on each side get only the background. In the third case, the blank that widens "c" to two
// cells stays unstyled, because there is no background to carry.
TEST_F(StyleTest, DrawsTheExactSequences) {
  struct Case {
    const char* name;
    Style style;
    std::string in, out;
  } cases[] = {
      {"plain style, no sequences", Style().padding(1, 1), "ab\nc", "    \n ab \n c  \n    "},
      {"attributes in fixed order, blanks in the background only",
       Style().padding(0, 3).background(212).foreground(0).bold(), "Menu",
       "\x1b[48;5;212m   \x1b[0m\x1b[1;38;5;0;48;5;212mMenu\x1b[0m\x1b[48;5;212m   \x1b[0m"},
      {"each line wrapped on its own, fill unstyled without a background",
       Style().italic().foreground(245), "ab\nc",
       "\x1b[3;38;5;245mab\x1b[0m\n\x1b[3;38;5;245mc\x1b[0m "},
      {"padding lines carry the background", Style().background(236).padding(1, 0), "x",
       "\x1b[48;5;236m \x1b[0m\n\x1b[48;5;236mx\x1b[0m\n\x1b[48;5;236m \x1b[0m"},
      {"border in its colour", Style().roundedBorder().borderForeground(241), "hi",
       "\x1b[38;5;241m╭──╮\x1b[0m\n"
       "\x1b[38;5;241m│\x1b[0mhi\x1b[38;5;241m│\x1b[0m\n"
       "\x1b[38;5;241m╰──╯\x1b[0m"},
      {"margins are plain blanks", Style().background(236).margin(0, 1), "x",
       " \x1b[48;5;236mx\x1b[0m "},
  };
  // The case name labels any failing comparison, so a miss points at the rule it broke.
  for (const auto& c : cases) EXPECT_EQ(c.style.render(c.in), c.out) << c.name;
}

// Worked numbers: with padding(1, 2), "there" is 5 cells plus 2 on each side, so the box inside
// the border is 9 wide. With width(10) and padding 1 on each side, 8 cells are left for words.
// With width(2) and the same padding, no cells are left, so the text is shown whole. With width 7,
// "ab" leaves 5 blanks, which split 2 on the left and 3 on the right. The trailing "\n" in the
// first case adds an empty third line, filled to 3 blanks.
TEST_F(StyleTest, DrawsBoxesOfTheRightShape) {
  struct Case {
    const char* name;
    Style style;
    std::string in, out;
  } cases[] = {
      {"lines made rectangular", Style(), "a\nabc\n", "a  \nabc\n   "},
      {"border around padding", Style().roundedBorder().padding(1, 2), "hi\nthere",
       "╭─────────╮\n"
       "│         │\n"
       "│  hi     │\n"
       "│  there  │\n"
       "│         │\n"
       "╰─────────╯"},
      {"empty text in a border", Style().roundedBorder(), "", "╭╮\n││\n╰╯"},
      {"margins outside the border", Style().roundedBorder().marginLeft(1).marginBottom(1), "x",
       " ╭─╮\n │x│\n ╰─╯\n    "},
      {"margins all round", Style().margin(1, 2), "x", "     \n  x  \n     "},
      {"width includes padding, border outside", Style().roundedBorder().width(6).paddingLeft(1),
       "ab", "╭──────╮\n│ ab   │\n╰──────╯"},
      {"width wraps at width minus padding", Style().width(10).padding(0, 1), "the quick brown fox",
       " the      \n quick    \n brown    \n fox      "},
      {"long word cut into pieces", Style().width(4), "abcdefghij", "abcd\nefgh\nij  "},
      {"wide characters never split", Style().width(3), "界界", "界 \n界 "},
      {"no room for text: nothing wrapped", Style().width(2).padding(0, 1), "abc", " abc "},
      {"height adds blank lines below", Style().height(3).padding(0, 1), "a", " a \n   \n   "},
      {"height includes padding", Style().height(3).padding(1, 0), "a", " \na\n "},
      {"height lower than the text is ignored", Style().height(1), "a\nb", "a\nb"},
      {"centre: odd blank on the right", Style().width(7).align(kCenter), "ab", "  ab   "},
      {"right alignment, padding kept", Style().width(6).paddingLeft(1).align(kRight), "ab",
       "    ab"},
      {"alignment without width", Style().align(kRight), "a\nabc", "  a\nabc"},
      {"maxWidth cuts border and all", Style().roundedBorder().maxWidth(3), "abcd",
       "╭──\n│ab\n╰──"},
      {"maxHeight keeps the first lines", Style().padding(1, 0).maxHeight(2), "x", " \nx"},
      {"tabs become four blanks", Style(), "a\tb", "a    b"},
      {"CRLF becomes a line break", Style(), "a\r\nbc", "a \nbc"},
  };
  // Only the visible cells are compared here, so these cases hold under any colour profile.
  for (const auto& c : cases) EXPECT_EQ(stripAnsi(c.style.render(c.in)), c.out) << c.name;
}

// An inner render embedded in an outer one must survive byte for byte. Its sequences count no
// cells: "[вы] ok" is 7 cells, padded to the width of 8. In the box, "вы!" is 3 cells wide, which
// sets the border width.
TEST_F(StyleTest, NestedStylesKeepTheirSequencesAndTakeNoCells) {
  std::string inner = Style().bold().foreground(46).render("вы");
  std::string outer = Style().foreground(241).width(8).render("[" + inner + "] ok");
  EXPECT_NE(outer.find(inner), std::string::npos);
  EXPECT_EQ(stripAnsi(outer), "[вы] ok ");
  EXPECT_EQ(width(outer), 8);

  std::string boxed = Style().roundedBorder().render(inner + "\n" + inner + "!");
  EXPECT_EQ(stripAnsi(boxed), "╭───╮\n│вы │\n│вы!│\n╰───╯");
}

// Under sixteen colours, 256-colour indices go through nearestAnsi16. For example, 236 maps to 0
// and gives background code 40; 9 is a bright colour and gives code 101. Indices 0 to 15 map to
// codes 30 to 37 and 90 to 97 for the foreground.
TEST_F(StyleTest, SixteenColoursUseTheBasicCodes) {
  setColorProfile(ColorProfile::Ansi16);
  EXPECT_EQ(Style().foreground(3).background(236).render("x"), "\x1b[33;40mx\x1b[0m");
  EXPECT_EQ(Style().foreground(196).background(9).render("x"), "\x1b[91;101mx\x1b[0m");
  EXPECT_EQ(Style().roundedBorder().borderForeground(12).render("").substr(0, 5), "\x1b[94m");
}

// With no colour, foreground, background and border colours are dropped while bold and italic stay
// as "1;3". The padding blanks come out plain because no background is left to paint.
TEST_F(StyleTest, NoColorKeepsBoldAndItalicOnly) {
  setColorProfile(ColorProfile::NoColor);
  Style s = Style().bold().italic().foreground(212).background(236).padding(0, 1);
  EXPECT_EQ(s.render("x"), " \x1b[1;3mx\x1b[0m ");
  EXPECT_EQ(Style().foreground(212).roundedBorder().borderForeground(241).render("x"),
            "╭─╮\n│x│\n╰─╯");
}

// A non-empty NO_COLOR overrides everything, and TERM "dumb" gives no colour even with COLORTERM
// set. A truecolor or 24BIT COLORTERM, or TERM names such as xterm-256color or xterm-direct, give
// 256 colours. A missing or empty TERM falls back to sixteen colours.
TEST(ColorProfile, DetectsFromTheEnvironment) {
  struct Case {
    const char *term, *colorterm, *noColor;
    ColorProfile want;
  } cases[] = {
      {"xterm-256color", nullptr, nullptr, ColorProfile::Ansi256},
      {"xterm", "truecolor", nullptr, ColorProfile::Ansi256},
      {"xterm", "24BIT", nullptr, ColorProfile::Ansi256},
      {"xterm-direct", nullptr, nullptr, ColorProfile::Ansi256},
      {"xterm", nullptr, nullptr, ColorProfile::Ansi16},
      {"linux", "", nullptr, ColorProfile::Ansi16},
      {nullptr, nullptr, nullptr, ColorProfile::Ansi16},
      {"", nullptr, nullptr, ColorProfile::Ansi16},
      {"dumb", nullptr, nullptr, ColorProfile::NoColor},
      {"dumb", "truecolor", nullptr, ColorProfile::NoColor},
      {"xterm-256color", "truecolor", "1", ColorProfile::NoColor},
      {"xterm-256color", nullptr, "", ColorProfile::Ansi256},  // an empty NO_COLOR is unset
  };
  for (const auto& c : cases) {
    // Null entries are printed as "(null)", because streaming a null char pointer is undefined
    // behaviour.
    EXPECT_EQ(detectColorProfile(c.term, c.colorterm, c.noColor), c.want)
        << (c.term ? c.term : "(null)") << " " << (c.colorterm ? c.colorterm : "(null)");
  }
}

// Indices 0 to 15 map to themselves. Cube colours and the grey ramp map to the closest of the
// sixteen basic colours, so 220 lands on 11 and not on 15.
TEST(ColorProfile, NearestBasicColour) {
  struct Case {
    int index, want;
  } cases[] = {
      {0, 0},   {5, 5},    {13, 13},  {15, 15},   // basic colours stay
      {16, 0},  {196, 9},  {46, 10},  {226, 11},  // cube corners
      {21, 4},  {231, 15}, {220, 11},             // nearest, not brightest
      {236, 0}, {241, 8},  {244, 8},  {252, 7},   // grey ramp
  };
  for (const auto& c : cases) EXPECT_EQ(nearestAnsi16(c.index), c.want) << c.index;
}

}  // namespace
}  // namespace plumo::tui
