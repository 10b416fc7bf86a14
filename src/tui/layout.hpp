#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/position.hpp"

namespace plumo::tui {

// Measuring and composing styled text. SGR escape sequences take no cells; widths count
// grapheme clusters (text::clusterWidth).

int width(std::string_view block);   // cells of the widest line
int height(std::string_view block);  // lines ("" is one line)

// Blocks side by side; shorter blocks are filled with blank lines placed by `pos`
// (kTop, kCenter, kBottom; an odd line goes below) and every block keeps its own width.
std::string joinHorizontal(double pos, const std::vector<std::string>& blocks);
// Blocks one under another; narrower lines are filled with blanks placed by `pos`
// (kLeft, kCenter, kRight; an odd blank goes right), so the result is rectangular.
std::string joinVertical(double pos, const std::vector<std::string>& blocks);

// The block in an area of width x height: blank cells and lines around it by position; an
// odd blank goes right (or below) for kCenter, and blank lines are as wide as the result. In
// a direction where it does not fit, nothing is added and nothing is cut.
std::string place(int width, int height, double hpos, double vpos, std::string_view block);

// Greedy word wrap to `width` cells that ignores styling sequences: existing line breaks
// stay, lines break at white space (dropped at the break) or after "-", and a word wider
// than `width` is left whole on its own line.
std::string wordWrap(std::string_view s, int width);
// Cuts every line wider than `width` cells into pieces of `width` cells; styling sequences
// are never cut or counted.
std::string hardWrap(std::string_view s, int width);

// The first `width` cells of a one-line styled string. Every styling sequence is kept, also
// those after the cut, so that the string's closing resets still apply; a wide character
// that would straddle the edge is left out.
std::string truncate(std::string_view line, int width);

std::string stripAnsi(std::string_view s);

}  // namespace plumo::tui
