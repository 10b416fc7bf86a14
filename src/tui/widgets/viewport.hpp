#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "tui/key.hpp"

namespace plumo::tui {

// A vertically scrolling window over lines of (possibly styled) text.
//
// Content is held as display lines, split at "\n" ("\r\n" counts as one break). Adding
// lines at either end costs only the lines added, and drawing costs only the visible lines,
// so a very long history stays cheap to keep up to date.
//
// The offset is the index of the first line shown. Its range is
// [0, maxYOffset()], where maxYOffset() = max(0, totalLineCount() - height()).
class Viewport {
 public:
  Viewport() = default;
  Viewport(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  void setWidth(int cells);
  // Keeps the offset in range for the new height.
  void setHeight(int lines);

  // Replaces the content; "" leaves no lines. If the offset then lies past the last line,
  // the view moves to the bottom.
  void setContent(std::string_view content);
  // Adds the lines of `text` after the last line; the offset stays.
  void appendLines(std::string_view text);
  // Adds the lines of `text` before the first line and moves the offset down by as many
  // lines, so that the lines on screen stay where they were.
  void prependLines(std::string_view text);

  int totalLineCount() const { return static_cast<int>(lines_.size()); }
  const std::string& line(int index) const { return lines_[static_cast<std::size_t>(index)]; }

  int yOffset() const { return yOffset_; }
  void setYOffset(int offset);  // clamped to [0, maxYOffset()]
  int maxYOffset() const;

  bool atTop() const { return yOffset_ <= 0; }
  bool atBottom() const { return yOffset_ >= maxYOffset(); }

  void gotoTop() { setYOffset(0); }
  void gotoBottom() { setYOffset(maxYOffset()); }
  void lineUp(int n) { setYOffset(yOffset_ - n); }
  void lineDown(int n) { setYOffset(yOffset_ + n); }
  void pageUp() { lineUp(height_); }
  void pageDown() { lineDown(height_); }
  void halfPageUp() { lineUp(height_ / 2); }
  void halfPageDown() { lineDown(height_ / 2); }

  // The default key map: "pgdown", " ", "f" a page down; "pgup", "b" a page up; "ctrl+d",
  // "ctrl+u" half a page down and up; "down", "j" and "up", "k" one line. Other keys do
  // nothing.
  void update(const KeyEvent& key);

  // Exactly height() lines joined by "\n", the visible ones from the offset and blank ones
  // below the content, each cut or filled with blanks to width() cells (styling kept).
  std::string view() const;

 private:
  int width_ = 0;
  int height_ = 0;
  int yOffset_ = 0;
  std::deque<std::string> lines_;
};

}  // namespace plumo::tui
