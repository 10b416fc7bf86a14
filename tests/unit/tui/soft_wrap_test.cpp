#include "tui/widgets/soft_wrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumo::tui {
namespace {

std::vector<std::string> rowTexts(std::string_view line, int width) {
  std::vector<std::string> rows;
  for (const WrapSegment& row : softWrap(line, width)) {
    rows.emplace_back(line.substr(row.begin, row.end - row.begin));
  }
  return rows;
}

struct WrapCase {
  std::string line;
  int width;
  std::vector<std::string> rows;
};

TEST(SoftWrap, RowsOfALine) {
  const std::vector<WrapCase> cases = {
      {"", 5, {""}},
      {"abc", 5, {"abc"}},
      {"abcde", 5, {"abcde", ""}},  // a full row leaves the cursor a row of its own
      {"ab cd", 4, {"ab ", "cd"}},
      {"ab cd ef", 5, {"ab cd", " ef"}},  // a blank that does not fit starts the next row
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"a bcdefg", 5, {"a ", "bcdef", "g"}},
      {"漢字漢", 5, {"漢字", "漢"}},
      {"a 漢字", 4, {"a ", "漢字", ""}},
      {"e\u0301e\u0301e\u0301", 2, {"e\u0301e\u0301", "e\u0301"}},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(rowTexts(c.line, c.width), c.rows) << c.line << " at " << c.width;
  }
}

TEST(SoftWrap, RowsCarryTheirWidthInCells) {
  EXPECT_EQ(softWrap("a 漢字", 4), (std::vector<WrapSegment>{{0, 2, 2}, {2, 8, 4}, {8, 8, 0}}));
}

}  // namespace
}  // namespace plumo::tui
