#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plumo::tui {

// A styled text split at its line breaks, every line measured once.
struct Block {
  struct Line {
    std::string_view text;
    int width;
  };
  std::vector<Line> lines;  // at least one ("" is one empty line)
  int widest = 0;
};

// The lines view into `text`, which must outlive the result.
Block splitBlock(std::string_view text);

void appendBlanks(std::string& out, int count);

// The part of `gap` blank cells or lines that goes before (left of, above) a block at
// position `pos` (0..1); for the centre an odd blank goes after.
int shareBefore(int gap, double pos);

}  // namespace plumo::tui
