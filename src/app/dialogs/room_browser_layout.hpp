#pragma once

#include <string>
#include <string_view>

namespace plumo {

// The room browser's sizes for a terminal of width x height cells (0 = not known yet).
struct RoomBrowserSizes {
  int w = 0, h = 0;  // the dialog
  int innerW = 0;    // the search box and the table
  int nameW = 0, onlineW = 0, statusW = 0;
  int visible = 0;  // table rows drawn
};

RoomBrowserSizes roomBrowserSizes(int width, int height);

// A blank and `s`, filled or cut to n characters.
std::string fitCell(std::string_view s, int n);
// `s` centred in n characters (the odd blank on the right), or cut to n.
std::string centerPad(std::string_view s, int n);

}  // namespace plumo
