#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace plumo::tui {

// One screen row of a soft-wrapped line: the bytes [begin, end) of the line and their
// width in cells.
struct WrapSegment {
  std::size_t begin = 0;
  std::size_t end = 0;
  int cells = 0;

  bool operator==(const WrapSegment&) const = default;
};

// Splits one line of plain text (no line breaks) into rows of at most `width` cells, for an
// editor. A row breaks after the last blank that fits, or before a blank that does not;
// a word wider than the row is cut by grapheme cluster. The last row keeps one free cell
// for a cursor placed after the text: when it is full, an empty row follows. An empty line
// is one empty row.
std::vector<WrapSegment> softWrap(std::string_view line, int width);

}  // namespace plumo::tui
