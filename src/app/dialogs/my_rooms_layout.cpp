#include "app/dialogs/my_rooms_layout.hpp"

#include <algorithm>

namespace plumo {

namespace {

constexpr int kMinW = 40;
constexpr int kMinH = 12;
constexpr int kWideColumns = 43;  // online, status, rights and the three separators
constexpr int kMinNameW = 16;

// Nine tenths of the terminal, but at least `least`, and never past the terminal's edge.
int dialogSide(int terminal, int least) {
  if (terminal <= 0) return least;
  return std::max(std::min(terminal - 2, std::max(terminal * 9 / 10, least)), 1);
}

}  // namespace

MyRoomsSizes myRoomsSizes(int width, int height) {
  MyRoomsSizes s;
  s.w = dialogSide(width, kMinW);
  s.h = dialogSide(height, kMinH);
  s.innerW = std::max(s.w - 8, 30);
  s.nameW = s.innerW - kWideColumns;
  s.narrow = s.nameW < kMinNameW;
  if (s.narrow) {
    s.nameW = kMinNameW;
    s.onlineW = 5;
    s.statusW = 10;
    s.rightsW = 14;
    s.ruleW = 51;
  } else {
    s.onlineW = 7;
    s.statusW = 12;
    s.rightsW = 15;
    s.ruleW = s.nameW + 40;
  }
  s.visible = std::max(s.h - 15, 2);
  s.minBreaks = std::max(s.h - 8, 2);
  return s;
}

}  // namespace plumo
