#pragma once

#include <string>
#include <string_view>

#include "tui/frame.hpp"

namespace plumo::tui {

// Turns successive views into the bytes that bring the terminal from the last frame to the
// next: only changed cells are written, in runs, each run placed with a cursor move, with as
// few SGR changes as it takes, all inside one synchronized-output bracket. Hyperlinks are
// opened and closed (OSC 8) where the cells' links change, and none is left open.
//
// Nothing ever scrolls the screen: every run is placed explicitly, nothing is written past
// the last column or row, and autowrap is off while a frame is written, so that the cell in
// the bottom-right corner can be drawn too (with autowrap on, a terminal without deferred
// wrapping would scroll after it). A frame ends with default attributes.
class Renderer {
 public:
  // A new size discards what the terminal shows: the next frame clears and draws everything.
  void resize(int width, int height);
  // The screen's content is unknown (after a suspend): the next frame draws everything.
  void invalidate();

  // Bytes for the next frame; empty when it looks exactly like the last one.
  std::string render(std::string_view view);
  // The last frame drawn again from scratch.
  std::string repaint();

  int width() const { return screen_.width(); }
  int height() const { return screen_.height(); }

 private:
  std::string draw(const Grid& next);

  Grid screen_;
  bool fullRepaint_ = true;
};

}  // namespace plumo::tui
