#pragma once

namespace plumo {

// The my-rooms table's sizes for a terminal of width x height cells (0 = not known yet).
struct MyRoomsSizes {
  int w = 0, h = 0;  // the dialog, inside its border
  int innerW = 0;    // a table row
  bool narrow = false;
  int nameW = 0, onlineW = 0, statusW = 0, rightsW = 0;
  int ruleW = 0;
  int visible = 0;    // table rows drawn
  int minBreaks = 0;  // line breaks the boxed table has at least
};

MyRoomsSizes myRoomsSizes(int width, int height);

}  // namespace plumo
