#include "tui/layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/style.hpp"

namespace plumo::tui {
namespace {

constexpr const char* kRed = "\x1b[31m";
constexpr const char* kReset = "\x1b[0m";

std::string red(const std::string& s) {
  return kRed + s + kReset;
}

TEST(Measure, WidthCountsCellsOfTheWidestLineAndSkipsSequences) {
  struct Case {
    std::string in;
    int width;
    int height;
  } cases[] = {
      {"", 0, 1},
      {"abc", 3, 1},
      {"ab\nabcd\n", 4, 3},
      {red("привет"), 6, 1},
      {"\x1b[1;38;5;212mx\x1b[0m\x1b[48;5;236my\x1b[0m", 2, 1},
      {"\x1b]8;;http://a\x07link\x1b]8;;\x1b\\", 4, 1},  // OSC with BEL and with ST
      {"界界", 4, 1},
      {"❤️", 2, 1},              // VS16 makes it wide
      {"👨‍👩‍👧", 2, 1},  // ZWJ family is one cluster
      {"e\u0301", 1, 1},             // combining accent takes no cell
      {"и\u0306к", 2, 1},
      {red("a") + "\n" + red("界b"), 3, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(width(c.in), c.width) << c.in;
    EXPECT_EQ(height(c.in), c.height) << c.in;
  }
}

TEST(Measure, StripAnsiRemovesEverySequenceAndKeepsText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {red("ab") + "c", "abc"}, {"\x1b]0;title\x07x\x1b[?25h", "x"}, {"a\x1b[1m\nb\x1b[0m", "a\nb"},
      {"\x1b[31", ""},        // unfinished at the end
      {"\x1b[31\nx", "\nx"},  // never swallows a line break
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(stripAnsi(c.in), c.out) << c.in;
}

TEST(Truncate, CutsCellsAndKeepsStyling) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 5, "abc"},
      {"abc", 0, ""},
      {red("abcdef"), 2, red("ab")},  // the closing reset after the cut survives
      {"a界b", 2, "a"},               // a wide character never straddles the edge
      {"界界", 3, "界"},
      {"e\u0301x", 1, "e\u0301"},  // a combining mark stays with its letter
      {"и\u0306к", 1, "и\u0306"},
      {"\x1b[1ma\x1b[0m\x1b[2mbc\x1b[0m", 2, "\x1b[1ma\x1b[0m\x1b[2mb\x1b[0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate(c.in, c.width), c.out) << c.in;
}

TEST(WordWrap, BreaksGreedilyAtBlanksAndAfterHyphens) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  } cases[] = {
      {"the quick brown fox", 10, "the quick\nbrown fox"},
      {"aaa bbb ccc", 7, "aaa bbb\nccc"},
      {"one  two", 4, "one\ntwo"},                     // every blank at the break is dropped
      {"ab\ncd ef", 5, "ab\ncd ef"},                   // existing breaks stay
      {"well-known words", 6, "well-\nknown\nwords"},  // "-" stays at the line end
      {"ab abcdefghij cd", 5, "ab\nabcdefghij\ncd"},   // a long word stays whole
      {"abcdefgh", 3, "abcdefgh"},
      {"fits as is", 10, "fits as is"},
      {"trailing  ", 10, "trailing  "},
      {"", 5, ""},
      {"привет мир", 6, "привет\nмир"},
      {"界界 界界", 4, "界界\n界界"},
      {"a b", 0, "a b"},
      {"a b", -1, "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(wordWrap(c.in, c.width), c.out) << c.in << " @" << c.width;
}

TEST(WordWrap, StylingSequencesTakeNoCellsAndTravelWithTheirWord) {
  std::string time = "\x1b[38;5;241m[12:30]\x1b[0m";
  // 7 visible cells of time + " " + "ab" fit exactly in 10.
  EXPECT_EQ(wordWrap(time + " ab cd", 10), time + " ab\ncd");
  EXPECT_EQ(wordWrap(red("abc") + " " + red("def"), 5), red("abc") + "\n" + red("def"));
  // A reset after a full line stays on it instead of opening an empty line.
  EXPECT_EQ(wordWrap("\x1b[1mabcde \x1b[0m", 5), "\x1b[1mabcde\x1b[0m");
  EXPECT_EQ(stripAnsi(wordWrap("\x1b[1mlong message\x1b[0m text here", 12)),
            "long message\ntext here");
}

TEST(HardWrap, CutsLinesIntoPiecesOfTheWidth) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  } cases[] = {
      {"abcdefghij", 4, "abcd\nefgh\nij"},
      {"abcd", 4, "abcd"},
      {"ab\nabcdef", 3, "ab\nabc\ndef"},
      {"a b c d", 3, "a b\n c \nd"},  // blanks are cells like any other
      {"a界b", 2, "a\n界\nb"},        // a wide character moves whole to the next piece
      {"界", 1, "界"},                // and never loops when it cannot fit at all
      {red("abcdef"), 3, kRed + std::string("abc\ndef") + kReset},
      {"abc" + red(""), 3, "abc" + red("")},  // sequences at the edge stay on the line
      {"abcdef", 0, "abcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(hardWrap(c.in, c.width), c.out) << c.in << " @" << c.width;
}

TEST(Wrap, WordThenHardWrapCutsLongWordsIntoExactPieces) {
  std::string wrapped = hardWrap(wordWrap("hi abcdefghijklm end", 5), 5);
  EXPECT_EQ(wrapped, "hi\nabcde\nfghij\nklm\nend");
}

TEST(JoinHorizontal, FillsShorterBlocksByPositionAndKeepsEachWidth) {
  std::vector<std::string> blocks = {"a\nbb\nc\nd", "xx", "y\nz"};
  EXPECT_EQ(joinHorizontal(kTop, blocks), "a xxy\nbb  z\nc    \nd    ");
  EXPECT_EQ(joinHorizontal(kBottom, blocks), "a    \nbb   \nc   y\nd xxz");
  // Three spare lines around "xx": one above, the odd one below.
  EXPECT_EQ(joinHorizontal(kCenter, blocks), "a    \nbbxxy\nc   z\nd    ");
}

TEST(JoinHorizontal, StyledBlocksKeepTheirSequences) {
  std::string joined = joinHorizontal(kTop, {red("ab") + "\n" + red("c"), "|"});
  EXPECT_EQ(joined, red("ab") + "|\n" + red("c") + "  ");
  EXPECT_EQ(joinHorizontal(kTop, {}), "");
}

TEST(JoinVertical, PadsNarrowerLinesByPosition) {
  std::vector<std::string> blocks = {"abcde", "ab", "界"};
  EXPECT_EQ(joinVertical(kLeft, blocks), "abcde\nab   \n界   ");
  EXPECT_EQ(joinVertical(kRight, blocks), "abcde\n   ab\n   界");
  EXPECT_EQ(joinVertical(kCenter, blocks), "abcde\n ab  \n 界  ");
  EXPECT_EQ(joinVertical(kLeft, {}), "");
}

TEST(Place, CentresWithTheOddBlankRightAndBelow) {
  EXPECT_EQ(place(5, 4, kCenter, kCenter, "ab"),
            "     \n"
            " ab  \n"
            "     \n"
            "     ");
  EXPECT_EQ(place(4, 2, kRight, kBottom, "a\nbc"), "  a \n  bc");
  EXPECT_EQ(place(3, 1, kLeft, kTop, "a"), "a  ");
}

TEST(Place, AddsNothingAndCutsNothingWhereTheBlockDoesNotFit) {
  // Too wide: lines stay as they are, blank lines take the block's width.
  EXPECT_EQ(place(2, 3, kCenter, kCenter, "abcd\nab"), "abcd\nab\n    ");
  // Too tall: no line is added or removed, the width is still centred.
  EXPECT_EQ(place(4, 1, kCenter, kCenter, "a\nb"), " a  \n b  ");
  std::string box = Style().roundedBorder().render("hi");
  std::string placed = place(10, 5, kCenter, kCenter, box);
  EXPECT_EQ(width(placed), 10);
  EXPECT_EQ(height(placed), 5);
  EXPECT_EQ(stripAnsi(placed), "          \n   ╭──╮   \n   │hi│   \n   ╰──╯   \n          ");
}

}  // namespace
}  // namespace plumo::tui
