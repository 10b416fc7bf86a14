#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plumo::tui {

// The attributes a cell is drawn with. Colours are palette indices 0..255, or kDefaultColor.
struct CellStyle {
  static constexpr std::int16_t kDefaultColor = -1;

  std::int16_t fg = kDefaultColor;
  std::int16_t bg = kDefaultColor;
  bool bold = false;
  bool italic = false;

  bool isDefault() const { return *this == CellStyle{}; }
  bool operator==(const CellStyle&) const = default;
};

// One terminal cell: a grapheme cluster of width 1 or 2, its style and the target of the
// hyperlink it belongs to (empty for none). A wide cluster is followed by a continuation
// cell with an empty cluster and the same style.
struct Cell {
  std::string cluster = " ";
  CellStyle style;
  std::string link;

  bool isContinuation() const { return cluster.empty(); }
  bool isBlank() const { return cluster == " " && style.isDefault() && link.empty(); }
  bool operator==(const Cell&) const = default;
};

// A screen's worth of cells, row by row.
class Grid {
 public:
  Grid() = default;
  Grid(int width, int height);  // blank cells

  int width() const { return width_; }
  int height() const { return height_; }
  Cell& at(int col, int row) { return cells_[index(col, row)]; }
  const Cell& at(int col, int row) const { return cells_[index(col, row)]; }

  bool operator==(const Grid&) const = default;

 private:
  std::size_t index(int col, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(col);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

// Lays a view out on a grid of the given size. Lines are separated by "\n"; SGR sequences
// (reset, bold, italic, the 8/16/256 palette colours) set the style and carry over to the
// next line, as they would on a terminal. A hyperlink (OSC 8, ended by BEL or ST) marks the
// cells up to the next OSC 8 or the end of its line; only a target of printable ASCII without
// blanks is taken, anything else opens no link. Every other escape sequence and control
// character is dropped, so nothing in a view can drive the terminal. Text past the right edge or
// the last row is cut; a wide cluster cut by the right edge leaves a blank; the rest of a short
// line and the rows below the last line are blank with default attributes.
Grid parseFrame(std::string_view view, int width, int height);

}  // namespace plumo::tui
