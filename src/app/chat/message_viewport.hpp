#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace plumo {

// The scrolling window of the message pane over the message list.
//
// Entries are kept whole, as styled text; they are wrapped to the pane's width only when a
// part of them is looked at, and the wrapped lines are remembered for that width. A resize
// therefore costs as much as the lines shown, however long the list, and every entry is
// wrapped anew for the new width, so nothing is ever cut.
//
// The place is kept as the entry (and its display line) on the first row, or as "at the
// bottom", never as a count of lines from the top that a re-wrap would make wrong: scrolled
// up, the same entry stays on top whatever happens to the width or to the end of the list;
// at the bottom, the newest lines stay in sight.
//
// The list itself lives in the model; every operation that needs it takes it as `entries`.
class MessageViewport {
 public:
  using Entries = std::vector<std::string>;

  MessageViewport(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Cells a display line may take: the pane's width less its side padding, at least 1.
  int wrapWidth() const;
  // Later look-ups wrap for the new width; a view scrolled up keeps its entry on the first
  // row and starts it from its first line.
  void setWidth(int cells);
  void setHeight(int lines);

  // The display lines of entry `index` at the current width, styles carried from line to line.
  const std::vector<std::string>& entryLines(const Entries& entries, std::size_t index) const;

  // After the list changed: a place past the end or past the last full page turns into the
  // bottom; a view at the bottom stays there.
  void sync(const Entries& entries);
  // `count` entries were put in front of the list: the lines in sight stay in sight.
  void entriesAddedInFront(std::size_t count);

  bool atBottom() const { return followBottom_; }
  bool atTop(const Entries& entries) const;
  // Index of the entry on the first row (0 for an empty list).
  std::size_t topEntry(const Entries& entries) const;
  // Display line of that entry on the first row.
  int topEntryLine(const Entries& entries) const;

  void lineUp(const Entries& entries, int n);
  void lineDown(const Entries& entries, int n);
  void pageUp(const Entries& entries) { lineUp(entries, height_); }
  void pageDown(const Entries& entries) { lineDown(entries, height_); }
  void gotoTop(const Entries& entries);
  void gotoBottom() { followBottom_ = true; }

  // The display lines in sight, at most height() of them, from the first row down.
  std::vector<std::string> visibleLines(const Entries& entries) const;

 private:
  struct Place {
    std::size_t entry = 0;
    int line = 0;
    bool operator==(const Place&) const = default;
  };

  int lineCount(const Entries& entries, std::size_t index) const;
  // The first row when the last line of the list is on the last row.
  Place bottomPlace(const Entries& entries) const;
  Place currentTop(const Entries& entries) const;
  // Display lines from `from` to the end of the list, counted up to `limit`.
  int linesFrom(const Entries& entries, Place from, int limit) const;

  int width_;
  int height_;
  bool followBottom_ = true;
  Place top_;  // meaningful only while not following the bottom
  // Wrapped lines by entry text, for the current width. Only the entries looked at since
  // the last resize are here; the map is dropped whole when it grows past a few pages.
  mutable std::unordered_map<std::string, std::vector<std::string>> wrapped_;
};

}  // namespace plumo
