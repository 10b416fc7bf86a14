/*
 * Checks that parseFrame lays a string of text and escape sequences onto a Grid of exactly the
 * requested width and height. Layout cases cover placement, clipping, wide and combining clusters
 * and which escapes are dropped. Style cases check that SGR parameters set colours and bold or
 * italic per cell. The remaining tests cover style carried across lines, OSC 8 link targets and
 * the continuation cell of a wide cluster. rowText and rows flatten a grid back into strings so
 * whole rows can be compared.
 */
#include "tui/frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumo::tui {
namespace {

// A row as the clusters it shows; a wide cluster's continuation cell adds nothing.
std::string rowText(const Grid& grid, int row) {
  std::string out;
  // Blank cells read back as spaces, as padded expectations like "c  " show.
  for (int col = 0; col < grid.width(); ++col) out += grid.at(col, row).cluster;
  return out;
}

std::vector<std::string> rows(const Grid& grid) {
  std::vector<std::string> out;
  for (int row = 0; row < grid.height(); ++row) out.push_back(rowText(grid, row));
  return out;
}

struct LayoutCase {
  const char* name;
  std::string view;
  int width;
  int height;
  std::vector<std::string> rows;
};

class FrameLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameLayout, PlacesTextOnTheGrid) {
  const LayoutCase& c = GetParam();
  // The grid has the requested size even when the text is shorter, longer or empty.
  Grid grid = parseFrame(c.view, c.width, c.height);
  ASSERT_EQ(grid.width(), c.width);
  ASSERT_EQ(grid.height(), c.height);
  EXPECT_EQ(rows(grid), c.rows);
}

// Test names come from each case's name, so names must be unique valid identifiers. A wide cluster
// never shows half: "a世界" in four cells keeps a and 世 in cells 0 to 2 and leaves cell 3 blank,
// because 界 would cross the edge. Escapes are dropped along with their parameters, but a C1 CSI
// drops only itself, so "31m" after it is printed as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLayout,
    ::testing::Values(
        LayoutCase{"ShortLinesAndMissingRowsAreBlank", "ab\nc", 3, 3, {"ab ", "c  ", "   "}},
        LayoutCase{"TrailingLineBreakStartsAnEmptyLine", "ab\n", 2, 2, {"ab", "  "}},
        LayoutCase{"LongLineIsCutAtTheRightEdge", "abcdef\nxy", 3, 2, {"abc", "xy "}},
        LayoutCase{"RowsPastTheBottomAreCut", "a\nb\nc", 1, 2, {"a", "b"}},
        LayoutCase{"WideClusterTakesTwoCells", "世a", 3, 1, {"世a"}},
        LayoutCase{"WideClusterCutByTheEdgeLeavesABlank", "a世界", 4, 1, {"a世 "}},
        LayoutCase{"WideClusterAtTheLastColumnIsBlank", "ab世", 3, 1, {"ab "}},
        LayoutCase{"CombiningMarkStaysWithItsBase", "e\u0301x", 2, 1, {"e\u0301x"}},
        LayoutCase{"ControlCharactersAreDropped",
                   "a\tb\rc\ad\x7f"
                   "e\x01",
                   5,
                   1,
                   {"abcde"}},
        LayoutCase{"NonSgrCsiIsDropped", "a\x1b[2Jb\x1b[5;5Hc\x1b[?25hd", 4, 1, {"abcd"}},
        LayoutCase{"OscIsDroppedUpToItsTerminator",
                   "a\x1b]0;title\ab\x1b]8;;http://x\x1b\\c",
                   3,
                   1,
                   {"abc"}},
        LayoutCase{"UnterminatedOscEndsAtTheLineBreak", "a\x1b]0;title\nb", 2, 2, {"a ", "b "}},
        LayoutCase{"TwoByteEscapeIsDropped",
                   "a\x1b"
                   "7b\x1b(Bc",
                   3,
                   1,
                   {"abc"}},
        LayoutCase{"C1ControlsAreDropped",
                   "a\u009b"
                   "31mb\u0085c",
                   6,
                   1,
                   {"a31mbc"}},
        LayoutCase{"InvalidUtf8BecomesReplacement",
                   "a\xff"
                   "b",
                   3,
                   1,
                   {"a\uFFFD"
                    "b"}},
        LayoutCase{"ZeroSizeGridIsEmpty", "abc", 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments follow CellStyle's aggregate order: foreground, background, bold, italic.
CellStyle style(std::int16_t fg, std::int16_t bg, bool bold = false, bool italic = false) {
  return CellStyle{fg, bg, bold, italic};
}

// Stands for the default colour that codes 39 and 49 restore in the cases below.
constexpr std::int16_t kDef = CellStyle::kDefaultColor;

struct StyleCase {
  const char* name;
  std::string view;
  std::vector<CellStyle> cells;  // styles of the first cells of row 0
};

class FrameStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FrameStyles, AppliesSgr) {
  const StyleCase& c = GetParam();
  // The grid is as wide as the list of expected cells, so those cells are the first ones of row 0
  // and any past the text are fill.
  Grid grid = parseFrame(c.view, static_cast<int>(c.cells.size()), 1);
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    EXPECT_EQ(grid.at(static_cast<int>(i), 0).style, c.cells[i]) << "cell " << i;
  }
}

// Traced numbers: 31;42 give palette 1 and 2, and the bright codes 97;100 give 15 and 8. The
// true-colour form 38;2;r;g;b uses up its five parameters, so the trailing 1 still sets bold. A ?
// or > after CSI makes an m-ended sequence private, so it changes no style.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameStyles,
    ::testing::Values(StyleCase{"BoldItalicAndTheirOffCodes",
                                "\x1b[1mA\x1b[3mB\x1b[22mC\x1b[23mD",
                                {style(kDef, kDef, true), style(kDef, kDef, true, true),
                                 style(kDef, kDef, false, true), style(kDef, kDef)}},
                      StyleCase{"BasicAndBrightColours",
                                "\x1b[31;42mA\x1b[97;100mB\x1b[39mC\x1b[49mD",
                                {style(1, 2), style(15, 8), style(kDef, 8), style(kDef, kDef)}},
                      StyleCase{"PaletteColours", "\x1b[38;5;200;48;5;17mA", {style(200, 17)}},
                      StyleCase{"ResetByZeroAndByEmptyParameters",
                                "\x1b[1;31mA\x1b[0mB\x1b[3;32mC\x1b[mD",
                                {style(1, kDef, true), style(kDef, kDef),
                                 style(2, kDef, false, true), style(kDef, kDef)}},
                      StyleCase{"TrueColourIsSkippedButWhatFollowsApplies",
                                "\x1b[38;2;1;2;3;1mA",
                                {style(kDef, kDef, true)}},
                      StyleCase{
                          "UnsupportedAttributesAreIgnored", "\x1b[4;7;5mA", {style(kDef, kDef)}},
                      StyleCase{"PrivateSequenceEndingInMIsNotSgr",
                                "\x1b[?1mA\x1b[>4;1mB",
                                {style(kDef, kDef), style(kDef, kDef)}},
                      StyleCase{"FillAfterTheTextHasDefaultAttributes",
                                "\x1b[41mA",
                                {style(kDef, 1), style(kDef, kDef), style(kDef, kDef)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frame, StyleCarriesOverToTheNextLine) {
  // Only row 1 gets red bold. Cell (1,0) after A stays blank, so a line's fill does not take the
  // current style.
  Grid grid = parseFrame("\x1b[1;31mA\nB", 2, 2);
  EXPECT_EQ(grid.at(0, 1).style, style(1, kDef, true));
  EXPECT_TRUE(grid.at(1, 0).isBlank());
}

// Cells under an OSC 8 link carry its target up to the link's end or the end of the line;
// a target that is not plain printable ASCII, or a string cut short, opens no link.
TEST(Frame, HyperlinksMarkTheirCellsUpToTheLineEnd) {
  const std::string x = "http://x.org/a";
  // Row 0's link covers b and both cells of 世 and is closed by the empty OSC 8 before c. Row 1's
  // link ends with BEL and has an id parameter, and it covers only d because the line then ends.
  // Row 3 tries a target with a space, one with Cyrillic, and a link opened and closed with no
  // text between, and none of them marks a cell.
  Grid grid = parseFrame(
      "a\x1b]8;;" + x + "\x1b\\b世\x1b]8;;\x1b\\c\n\x1b]8;id=1;" + x +
          "\x07"
          "d\ne\n"
          "\x1b]8;;http://a b\x1b\\f\x1b]8;;http://я\x1b\\g\x1b]8;;http://z\x1b\\\x1b]8;;\n"
          "h\x1b]8;;http://cut",
      5, 5);
  // Collects each row's link targets, one per column, continuation cells included.
  const auto links = [&](int row) {
    std::vector<std::string> out;
    for (int col = 0; col < grid.width(); ++col) out.push_back(grid.at(col, row).link);
    return out;
  };
  EXPECT_EQ(links(0), (std::vector<std::string>{"", x, x, x, ""}));  // the wide cell twice
  EXPECT_EQ(links(1), (std::vector<std::string>{x, "", "", "", ""}));
  EXPECT_EQ(links(2), (std::vector<std::string>(5, ""))) << "a link ends with its line";
  EXPECT_EQ(links(3), (std::vector<std::string>(5, "")));
  EXPECT_EQ(links(4), (std::vector<std::string>(5, "")));
  // The rejected link sequences are dropped too, so only their letters reach the grid.
  EXPECT_EQ(rowText(grid, 3), "fg   ");
}

TEST(Frame, WideClusterCarriesItsStyleIntoTheContinuationCell) {
  Grid grid = parseFrame("\x1b[32m世", 2, 1);
  EXPECT_EQ(grid.at(0, 0).cluster, "世");
  EXPECT_TRUE(grid.at(1, 0).isContinuation());
  EXPECT_EQ(grid.at(1, 0).style, grid.at(0, 0).style);
}

}  // namespace
}  // namespace plumo::tui
