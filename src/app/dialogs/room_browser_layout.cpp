/*
 * Computes the room browser's dialog, column and row counts from the terminal size, and pads or
 * cuts table cells by code point rather than by byte.
 */
#include "app/dialogs/room_browser_layout.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace plumo {

RoomBrowserSizes roomBrowserSizes(int width, int height) {
  RoomBrowserSizes s;
  // 90% of the terminal, but at least 40 by 12 and, once the size is known, 2 less than it: width
  // 100 gives 90, width 40 gives 38.
  s.w = std::max(width * 9 / 10, 40);
  if (width > 0) s.w = std::min(s.w, width - 2);
  s.h = std::max(height * 9 / 10, 12);
  if (height > 0) s.h = std::min(s.h, height - 2);
  s.innerW = std::max(s.w - 8, 30);
  s.onlineW = 7;
  s.statusW = 12;
  // 25 is the two fixed columns (7 and 12) plus 6 cells of separators. With innerW 30 the name
  // column is first set to 12, status to 8 and online to 5. That is 31 cells, so the name column
  // is cut to 11.
  s.nameW = s.innerW - 25;
  if (s.nameW < 12) {
    s.nameW = 12;
    s.onlineW = 5;
    s.statusW = std::clamp(s.innerW - 23, 8, 12);
  }
  if (s.nameW + s.onlineW + s.statusW + 6 > s.innerW) {
    s.nameW = std::max(s.innerW - s.onlineW - s.statusW - 6, 8);
  }
  s.visible = std::clamp(s.h - 12, 2, 30);
  return s;
}

std::string fitCell(std::string_view s, int n) {
  const auto count = static_cast<int>(text::codePointCount(s));
  // One leading blank, then n-1 code points: "General" with n 12 gives " General" and four blanks.
  if (count >= n - 1) return " " + std::string(text::firstCodePoints(s, std::max(n - 1, 0)));
  return " " + std::string(s) + std::string(static_cast<std::size_t>(n - 1 - count), ' ');
}

std::string centerPad(std::string_view s, int n) {
  const auto count = static_cast<int>(text::codePointCount(s));
  if (count >= n) return std::string(text::firstCodePoints(s, std::max(n, 0)));
  // The odd blank goes on the right: "3" in 7 gets 3 blanks on each side, and "12" in 7 gets 2 on
  // the left and 3 on the right.
  const int left = (n - count) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + std::string(s) +
         std::string(static_cast<std::size_t>(n - count - left), ' ');
}

}  // namespace plumo
