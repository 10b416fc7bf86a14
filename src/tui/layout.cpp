/*
 * Measures and composes styled text by splitting each block with splitBlock into lines that carry
 * their cell widths, plus the widest line's width, and then writing those lines with blank
 * padding. joinHorizontal, joinVertical and place each compute a gap in cells or rows and hand it
 * to shareBefore with a position to get the part that goes before; the rest goes after. truncate
 * and stripAnsi walk the string with ansi::forEachPiece, which yields escape sequences and
 * printable pieces with their widths separately. No state is kept between calls.
 */
#include "tui/layout.hpp"

#include <algorithm>
#include <cstddef>

#include "tui/ansi.hpp"
#include "tui/block.hpp"

namespace plumo::tui {

namespace {

// Only sizes the reservation of the joined output.
std::size_t totalBytes(const std::vector<std::string>& blocks) {
  std::size_t n = 0;
  for (const auto& b : blocks) n += b.size();
  return n;
}

}  // namespace

int width(std::string_view block) {
  return splitBlock(block).widest;
}

int height(std::string_view block) {
  // Counts '\n' plus one, so "" is 1 line and "a\n" is 2, the second empty.
  return static_cast<int>(std::count(block.begin(), block.end(), '\n')) + 1;
}

std::string joinHorizontal(double pos, const std::vector<std::string>& blocks) {
  std::vector<Block> split;
  split.reserve(blocks.size());
  std::size_t rows = 0;
  for (const auto& b : blocks) {
    split.push_back(splitBlock(b));
    rows = std::max(rows, split.back().lines.size());
  }
  std::string out;
  out.reserve(totalBytes(blocks) + rows * blocks.size() * 8);
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) out += '\n';
    for (const Block& block : split) {
      // Rows of filler above this block: 5 rows and a 2-line block leave 3 filler rows, of which
      // shareBefore puts `top` above and the rest below.
      std::size_t top =
          static_cast<std::size_t>(shareBefore(static_cast<int>(rows - block.lines.size()), pos));
      // Filler rows are as wide as the block so later blocks on the row stay in their columns.
      bool filler = row < top || row >= top + block.lines.size();
      if (filler) {
        appendBlanks(out, block.widest);
        continue;
      }
      const Block::Line& line = block.lines[row - top];
      out += line.text;
      // Each line is padded to the block's widest line for the same reason.
      appendBlanks(out, block.widest - line.width);
    }
  }
  return out;
}

std::string joinVertical(double pos, const std::vector<std::string>& blocks) {
  std::vector<Block> split;
  split.reserve(blocks.size());
  int widest = 0;
  for (const auto& b : blocks) {
    split.push_back(splitBlock(b));
    widest = std::max(widest, split.back().widest);
  }
  std::string out;
  out.reserve(totalBytes(blocks) + blocks.size() * 8);
  bool first = true;
  for (const Block& block : split) {
    for (const Block::Line& line : block.lines) {
      // The newline goes between lines, never after the last, so an empty vector gives "".
      if (!first) out += '\n';
      first = false;
      // The gap is per line, not per block: widest 10, a 4-cell line at kRight gets 6 blanks
      // before it.
      int gap = widest - line.width;
      int left = shareBefore(gap, pos);
      appendBlanks(out, left);
      out += line.text;
      appendBlanks(out, gap - left);
    }
  }
  return out;
}

std::string place(int width, int height, double hpos, double vpos, std::string_view block) {
  Block b = splitBlock(block);
  int gap = width - b.widest;
  // A negative gap means the block is wider than the area: no padding and no cutting.
  int left = gap > 0 ? shareBefore(gap, hpos) : 0;
  int right = gap > 0 ? gap - left : 0;
  // Blank lines take the wider of area and block, so they match the longest line.
  int fullWidth = std::max(width, b.widest);
  int rows = static_cast<int>(b.lines.size());
  int vgap = std::max(0, height - rows);
  int top = shareBefore(vgap, vpos);

  std::string out;
  out.reserve(block.size() + static_cast<std::size_t>(std::max(height, rows)) *
                                 static_cast<std::size_t>(fullWidth + 1));
  auto blankLine = [&] {
    appendBlanks(out, fullWidth);
    out += '\n';
  };
  for (int i = 0; i < top; ++i) blankLine();
  for (const Block::Line& line : b.lines) {
    appendBlanks(out, left);
    out += line.text;
    // Without horizontal room the lines stay as they are; with it the area is filled.
    if (gap > 0) appendBlanks(out, b.widest - line.width + right);
    out += '\n';
  }
  // The blank lines below are what is left of vgap after the top ones.
  for (int i = top; i < vgap; ++i) blankLine();
  // Drops the '\n' written after the last line.
  out.pop_back();
  return out;
}

std::string truncate(std::string_view line, int width) {
  std::string out;
  out.reserve(line.size());
  int used = 0;
  bool full = false;
  ansi::forEachPiece(line, [&](const ansi::Piece& piece) {
    // Sequences after the cut are kept, so that the closing resets still apply.
    if (piece.sequence) {
      out += piece.bytes;
      return;
    }
    // Once a piece does not fit, every later text piece is dropped: at width 3, "ab" then a 2-cell
    // character keeps "ab" and leaves the third cell empty.
    if (full || used + piece.width > width) {
      full = true;
      return;
    }
    used += piece.width;
    out += piece.bytes;
  });
  return out;
}

std::string stripAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  ansi::forEachPiece(s, [&](const ansi::Piece& piece) {
    // Only printable pieces are kept; every sequence is dropped.
    if (!piece.sequence) out += piece.bytes;
  });
  return out;
}

}  // namespace plumo::tui
