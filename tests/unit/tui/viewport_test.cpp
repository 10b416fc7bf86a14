/*
 * Tests Viewport, which shows height lines of its content starting at yOffset. The offset is
 * always kept between 0 and the line count minus the height. Setting, appending and prepending
 * content split text on LF or CRLF, and each step re-clamps the offset. Default keys scroll by a
 * line, a page or half a page, and view() draws exactly height rows of width cells each.
 * numberedLines builds numbered content whose lines show where the offset landed, and contentOf
 * and rowsOf turn the content and the view back into string lists for comparison.
 */
#include "tui/widgets/viewport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/layout.hpp"

namespace plumo::tui {
namespace {

// "0\n1\n...\n(n-1)"
std::string numberedLines(int n) {
  std::string out;
  // The separator goes only between numbers, so there is no empty last line and the count is
  // exactly n.
  for (int i = 0; i < n; ++i) out += (i ? "\n" : "") + std::to_string(i);
  return out;
}

std::vector<std::string> contentOf(const Viewport& vp) {
  std::vector<std::string> lines;
  for (int i = 0; i < vp.totalLineCount(); ++i) lines.push_back(vp.line(i));
  return lines;
}

std::vector<std::string> rowsOf(const std::string& view) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t nl; (nl = view.find('\n', start)) != std::string::npos; start = nl + 1) {
    rows.push_back(view.substr(start, nl - start));
  }
  // The piece after the last newline is always kept, so a view of height rows yields height
  // entries.
  rows.push_back(view.substr(start));
  return rows;
}

TEST(Viewport, OffsetIsClampedToContent) {
  // 10 lines in 4 rows: the offset can reach 10 - 4 = 6.
  Viewport vp(10, 4);
  vp.setContent(numberedLines(10));
  EXPECT_EQ(vp.maxYOffset(), 6);
  vp.setYOffset(-3);
  EXPECT_EQ(vp.yOffset(), 0);
  EXPECT_TRUE(vp.atTop());
  vp.setYOffset(100);
  EXPECT_EQ(vp.yOffset(), 6);
  EXPECT_TRUE(vp.atBottom());
  vp.lineUp(1);
  EXPECT_FALSE(vp.atBottom());

  // The offset is 5 after lineUp. With 8 rows the maximum drops to 2, so the offset is clamped
  // there.
  vp.setHeight(8);  // a taller view cannot scroll as far
  EXPECT_EQ(vp.yOffset(), 2);
}

TEST(Viewport, ContentShorterThanTheViewIsAtTopAndBottom) {
  Viewport vp(10, 5);
  vp.setContent("a\nb");
  // The maximum offset is max(0, 2 - 5) = 0, so no scroll moves it.
  vp.lineDown(3);
  EXPECT_EQ(vp.yOffset(), 0);
  EXPECT_TRUE(vp.atTop());
  EXPECT_TRUE(vp.atBottom());
}

TEST(Viewport, SetContentSplitsLinesAndEmptyContentHasNone) {
  Viewport vp(10, 5);
  // CRLF counts as one break, and the empty line between two breaks is kept.
  vp.setContent("a\r\nb\n\nc");
  EXPECT_EQ(contentOf(vp), (std::vector<std::string>{"a", "b", "", "c"}));
  // Empty content gives zero lines, not one empty line.
  vp.setContent("");
  EXPECT_EQ(vp.totalLineCount(), 0);
  EXPECT_EQ(vp.yOffset(), 0);
}

TEST(Viewport, SetContentKeepsTheOffsetUnlessItLiesPastTheLastLine) {
  Viewport vp(10, 5);
  vp.setContent(numberedLines(20));
  vp.setYOffset(10);
  // With 30 lines the maximum is 25, so 10 stays. With 8 lines the maximum is 3, and 10 is clamped
  // to 3.
  vp.setContent(numberedLines(30));
  EXPECT_EQ(vp.yOffset(), 10);
  vp.setContent(numberedLines(8));
  EXPECT_EQ(vp.yOffset(), 3);
}

// The owner follows new lines only when the view was at the bottom before they came.
TEST(Viewport, FollowingTheBottomWhileLinesArrive) {
  Viewport vp(10, 3);
  auto add = [&](const std::string& line) {
    // Bottom is checked before appending, because the new lines would push the bottom away from
    // the current offset.
    bool wasAtBottom = vp.atBottom();
    vp.appendLines(line);
    if (wasAtBottom) vp.gotoBottom();
  };
  for (int i = 0; i < 5; ++i) add(std::to_string(i));
  EXPECT_EQ(vp.yOffset(), 2);
  vp.lineUp(1);
  add("5");
  // The offset was 1, not at the bottom, so the new line leaves it there while the maximum rises
  // to 3.
  EXPECT_EQ(vp.yOffset(), 1);
  EXPECT_FALSE(vp.atBottom());
}

struct KeyCase {
  std::string key;
  int from;
  int expected;
};

TEST(Viewport, DefaultKeyMapScrollsByLinePageAndHalfPage) {
  // 20 lines in a view of 6: the offset runs from 0 to 14.
  const std::vector<KeyCase> cases = {
      {"pgdown", 5, 11}, {" ", 5, 11},     {"f", 5, 11},      {"pgdown", 12, 14}, {"pgup", 8, 2},
      {"b", 8, 2},       {"pgup", 4, 0},   {"ctrl+d", 8, 11}, {"ctrl+u", 8, 5},   {"down", 8, 9},
      {"j", 8, 9},       {"down", 14, 14}, {"up", 8, 7},      {"k", 8, 7},        {"up", 0, 0},
      {"home", 8, 8},    {"x", 8, 8},
  };
  for (const KeyCase& c : cases) {
    Viewport vp(10, 6);
    vp.setContent(numberedLines(20));
    vp.setYOffset(c.from);
    vp.update(KeyEvent{c.key, "", false, false});
    EXPECT_EQ(vp.yOffset(), c.expected) << "key " << c.key << " from " << c.from;
  }
}

TEST(Viewport, GotoTopAndBottom) {
  Viewport vp(10, 6);
  vp.setContent(numberedLines(20));
  vp.gotoBottom();
  EXPECT_EQ(vp.yOffset(), 14);
  vp.gotoTop();
  EXPECT_EQ(vp.yOffset(), 0);
}

TEST(Viewport, AppendAndPrependBuildTheSameContentAsSetContent) {
  Viewport whole(10, 3);
  // The trailing "\n" gives an empty last line, which matches appendLines("") below.
  whole.setContent("old1\nold2\nmid\nnew1\r\nnew2\n");

  Viewport pieces(10, 3);
  pieces.appendLines("mid");
  pieces.appendLines("new1\r\nnew2");
  pieces.appendLines("");
  pieces.prependLines("old1\nold2");
  EXPECT_EQ(contentOf(pieces), contentOf(whole));
}

TEST(Viewport, PrependKeepsTheVisibleLinesInPlace) {
  Viewport vp(10, 3);
  vp.setContent(numberedLines(10));
  vp.setYOffset(4);
  // Five prepended lines raise the offset by 5, from 4 to 9, so line "4" stays on the top row.
  vp.prependLines("a\nb\nc\nd\ne");
  EXPECT_EQ(vp.yOffset(), 9);
  EXPECT_EQ(vp.line(vp.yOffset()), "4");
}

TEST(Viewport, ViewDrawsExactlyHeightLinesOfWidthCells) {
  Viewport vp(5, 4);
  // Cutting to 5 cells: "exactly five" loses its tail. In "ab漢字x", "ab" and 漢 take 4 cells, and 字
  // would need cells 5 and 6, so a blank fills cell 5. The colour sequence in the fourth line
  // survives the cut.
  vp.setContent("short\nexactly five\nab漢字x\n\x1b[31mred text\x1b[0m\nlast");
  vp.setYOffset(0);
  std::vector<std::string> rows = rowsOf(vp.view());
  ASSERT_EQ(rows.size(), 4u);
  for (const std::string& row : rows) EXPECT_EQ(width(row), 5) << row;
  EXPECT_EQ(stripAnsi(rows[0]), "short");
  EXPECT_EQ(stripAnsi(rows[1]), "exact");
  EXPECT_EQ(stripAnsi(rows[2]), "ab漢 ");  // the wide 字 would straddle the edge
  EXPECT_EQ(stripAnsi(rows[3]), "red t");
  EXPECT_NE(rows[3].find("\x1b[31m"), std::string::npos);
}

TEST(Viewport, ViewShowsLinesFromTheOffsetAndBlankRowsBelowTheContent) {
  Viewport vp(3, 4);
  vp.setContent(numberedLines(5));
  // 5 lines in 4 rows allow an offset of at most 1.
  vp.setYOffset(3);  // clamped to 1
  EXPECT_EQ(stripAnsi(vp.view()), "1  \n2  \n3  \n4  ");

  vp.setContent("x");
  // This is compared raw: filler blanks and empty rows carry no sequences.
  EXPECT_EQ(vp.view(), "x  \n   \n   \n   ");
}

}  // namespace
}  // namespace plumo::tui
