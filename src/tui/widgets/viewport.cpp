/*
 * Keeps content as a deque of display lines, with a scroll offset that every move passes through
 * setYOffset to clamp. setHeight, setContent and prependLines change what the range depends on, so
 * they each clamp the offset again. view() formats only the height_ rows starting at the offset.
 */
#include "tui/widgets/viewport.hpp"

#include <algorithm>
#include <vector>

#include "tui/layout.hpp"

namespace plumo::tui {

namespace {

// Display lines of `text`: split at "\n", with the "\r" of a "\r\n" dropped.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The "\r" is dropped only before a "\n", so a lone "\r" at the very end stays in the last
    // line.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // A trailing "\n" yields an empty last line: "a\n" splits into "a" and "".
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::string fitToWidth(std::string_view line, int cells) {
  std::string out = truncate(line, cells);
  // The padding is measured on the truncated result, so a cut that stops short of a wide character
  // still fills to exactly cells.
  out.append(static_cast<std::size_t>(std::max(0, cells - tui::width(out))), ' ');
  return out;
}

}  // namespace

Viewport::Viewport(int width, int height) : width_(width), height_(height) {}

void Viewport::setWidth(int cells) {
  width_ = cells;
}

void Viewport::setHeight(int lines) {
  height_ = lines;
  // maxYOffset() depends on the height, so a taller view may pull the offset back.
  setYOffset(yOffset_);
}

void Viewport::setContent(std::string_view content) {
  lines_.clear();
  if (!content.empty()) appendLines(content);
  if (yOffset_ > totalLineCount() - 1) gotoBottom();
}

void Viewport::appendLines(std::string_view text) {
  for (std::string& line : splitLines(text)) lines_.push_back(std::move(line));
}

void Viewport::prependLines(std::string_view text) {
  std::vector<std::string> added = splitLines(text);
  for (auto it = added.rbegin(); it != added.rend(); ++it) lines_.push_front(std::move(*it));
  setYOffset(yOffset_ + static_cast<int>(added.size()));
}

int Viewport::maxYOffset() const {
  return std::max(0, totalLineCount() - height_);
}

void Viewport::setYOffset(int offset) {
  yOffset_ = std::clamp(offset, 0, maxYOffset());
}

void Viewport::update(const KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "pgdown" || k == " " || k == "f") {
    pageDown();
  } else if (k == "pgup" || k == "b") {
    pageUp();
  } else if (k == "ctrl+d") {
    halfPageDown();
  } else if (k == "ctrl+u") {
    halfPageUp();
  } else if (k == "down" || k == "j") {
    lineDown(1);
  } else if (k == "up" || k == "k") {
    lineUp(1);
  }
}

std::string Viewport::view() const {
  std::string out;
  const std::string blank(static_cast<std::size_t>(std::max(0, width_)), ' ');
  for (int i = 0; i < height_; ++i) {
    if (i > 0) out += '\n';
    int index = yOffset_ + i;
    // Rows past the content are blanks width_ cells wide, so every row has the same width.
    out += index < totalLineCount() ? fitToWidth(line(index), width_) : blank;
  }
  return out;
}

}  // namespace plumo::tui
