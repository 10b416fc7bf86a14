/*
 * Wraps by walking the line one grapheme cluster at a time, growing the open row and remembering
 * the byte offset and cell count just after the last blank seen in it.
 */
#include "tui/widgets/soft_wrap.hpp"

#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"

namespace plumo::tui {

std::vector<WrapSegment> softWrap(std::string_view line, int width) {
  std::vector<WrapSegment> rows;
  WrapSegment row;
  std::size_t afterBlank = 0;  // break opportunity in `row` (0: none yet)
  int cellsAtBreak = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    std::size_t len = text::clusterLengthAt(line, pos);
    std::string_view cluster = line.substr(pos, len);
    int cells = text::clusterWidth(cluster);
    bool blank = text::isSpace(text::decodeAt(cluster, 0).cp);
    // A non-blank cluster with a blank earlier in the row moves the word to a new row. Otherwise
    // the row is cut before the cluster; pos > row.begin stops an over-wide cluster looping.
    while (row.cells + cells > width && pos > row.begin) {
      if (!blank && afterBlank > row.begin) {
        rows.push_back({row.begin, afterBlank, cellsAtBreak});
        row = {afterBlank, pos, row.cells - cellsAtBreak};
      } else {
        row.end = pos;
        rows.push_back(row);
        row = {pos, pos, 0};
      }
      afterBlank = 0;
    }
    pos += len;
    row.end = pos;
    row.cells += cells;
    if (blank) {
      afterBlank = pos;
      cellsAtBreak = row.cells;
    }
  }
  rows.push_back(row);
  // For example, width 3 and "abc" give {0,3,3} and then {3,3,0} for the cursor.
  if (row.cells >= width) rows.push_back({line.size(), line.size(), 0});
  return rows;
}

}  // namespace plumo::tui
