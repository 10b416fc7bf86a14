/*
 * Splits styled text into lines measured once with ansi::lineWidth, and gives two layout helpers:
 * padding with blanks and dividing a gap around a positioned block.
 */
#include "tui/block.hpp"

#include <algorithm>
#include <cmath>

#include "tui/ansi.hpp"

namespace plumo::tui {

// A trailing newline yields a final empty line, so "a\n" gives two lines.
Block splitBlock(std::string_view text) {
  Block block;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    int width = ansi::lineWidth(line);
    block.lines.push_back({line, width});
    block.widest = std::max(block.widest, width);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return block;
}

void appendBlanks(std::string& out, int count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), ' ');
}

// Example: gap 5 at pos 0.5 gives floor(2.5) = 2 before, so 3 go after.
int shareBefore(int gap, double pos) {
  return static_cast<int>(std::floor(gap * std::clamp(pos, 0.0, 1.0)));
}

}  // namespace plumo::tui
