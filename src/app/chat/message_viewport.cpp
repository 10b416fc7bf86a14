/*
 * Keeps the message pane's scroll position either as following the bottom or as a top Place (an
 * entry and one of its display lines), and produces the rows in sight. entryLines wraps entries
 * lazily and caches the split lines by entry text for the current width; setWidth drops the cache.
 * Scrolling moves a Place line by line across entry boundaries, then calls sync, which switches to
 * following the bottom when the view would end short of a full page. The model calls sync after
 * changing the list, and entriesAddedInFront after prepending.
 */
#include "app/chat/message_viewport.hpp"

#include <algorithm>

#include "app/chat/links.hpp"
#include "app/chat/message_text.hpp"
#include "tui/ansi.hpp"

namespace plumo {

namespace {

// Enough entries for several screens of scrolling; past it the map starts again rather
// than keep every entry of a long list wrapped.
constexpr std::size_t kWrappedEntriesKept = 4096;

bool isReset(std::string_view sequence) {
  return sequence == "\x1b[0m" || sequence == "\x1b[m";
}

bool isStyle(std::string_view sequence) {
  // Any CSI sequence ending in 'm' counts as styling.
  return sequence.size() >= 3 && sequence.starts_with("\x1b[") && sequence.ends_with('m');
}

bool isLink(std::string_view sequence) {
  return sequence.starts_with("\x1b]8;");
}

// Splits wrapped text into display lines ("\r\n" counts as one break). A style or a
// hyperlink that is open where a line breaks is closed at its end and opened again on the
// next line, so that every line draws in the colours its text had before the break and a
// wrapped address stays one link, while nothing beside a line belongs to it.
std::vector<std::string> splitCarryingStyles(std::string_view text) {
  std::vector<std::string> lines(1);
  std::string open;
  std::string link;
  tui::ansi::forEachPiece(text, [&](const tui::ansi::Piece& piece) {
    if (piece.bytes == "\n" || piece.bytes == "\r\n") {
      if (!open.empty()) lines.back() += "\x1b[0m";
      if (!link.empty()) lines.back() += kLinkEnd;
      // The next line reopens the hyperlink first, then the accumulated styles.
      lines.push_back(link + open);
      return;
    }
    if (piece.sequence && isStyle(piece.bytes)) {
      // Styles accumulate until a reset, so a continued line repeats, in order, every style set
      // since the last reset.
      open = isReset(piece.bytes) ? std::string() : open + std::string(piece.bytes);
    } else if (piece.sequence && isLink(piece.bytes)) {
      // Only one hyperlink is tracked at a time: a new link replaces the old one, and kLinkEnd
      // clears it.
      link = piece.bytes == kLinkEnd ? std::string() : std::string(piece.bytes);
    }
    lines.back() += piece.bytes;
  });
  return lines;
}

}  // namespace

MessageViewport::MessageViewport(int width, int height) : width_(width), height_(height) {}

int MessageViewport::wrapWidth() const {
  // A 40-cell pane wraps at 38 cells.
  return std::max(width_ - 2, 1);
}

void MessageViewport::setWidth(int cells) {
  if (cells == width_) return;
  width_ = cells;
  wrapped_.clear();
  top_.line = 0;
}

void MessageViewport::setHeight(int lines) {
  height_ = lines;
}

const std::vector<std::string>& MessageViewport::entryLines(const Entries& entries,
                                                            std::size_t index) const {
  const std::string& entry = entries[index];
  // Keyed by text, so identical entries share one wrapping, and a replaced entry is wrapped
  // afresh.
  if (auto it = wrapped_.find(entry); it != wrapped_.end()) return it->second;
  // Clearing the whole map bounds memory without tracking use; the emplace below starts refilling
  // it.
  if (wrapped_.size() >= kWrappedEntriesKept) wrapped_.clear();
  return wrapped_.emplace(entry, splitCarryingStyles(wrapText(entry, wrapWidth()))).first->second;
}

int MessageViewport::lineCount(const Entries& entries, std::size_t index) const {
  return static_cast<int>(entryLines(entries, index).size());
}

MessageViewport::Place MessageViewport::bottomPlace(const Entries& entries) const {
  int remaining = height_;
  for (std::size_t i = entries.size(); i > 0; --i) {
    const int count = lineCount(entries, i - 1);
    if (count >= remaining) return {i - 1, count - remaining};
    remaining -= count;
  }
  return {};
}

MessageViewport::Place MessageViewport::currentTop(const Entries& entries) const {
  return followBottom_ ? bottomPlace(entries) : top_;
}

int MessageViewport::linesFrom(const Entries& entries, Place from, int limit) const {
  int count = 0;
  // Counting stops once `limit` is reached, so sync wraps only about a page of entries.
  for (std::size_t i = from.entry; i < entries.size() && count < limit; ++i) {
    count += lineCount(entries, i) - (i == from.entry ? from.line : 0);
  }
  return count;
}

void MessageViewport::sync(const Entries& entries) {
  if (followBottom_) return;
  if (top_.entry >= entries.size()) {
    followBottom_ = true;
    return;
  }
  // Pulls the line back into range after a re-wrap or a replaced entry shortened the top entry.
  top_.line = std::clamp(top_.line, 0, lineCount(entries, top_.entry) - 1);
  // A limit of height_ + 1 is enough to tell whether more than a page remains. If not, blank rows
  // would show below, so the view follows the bottom instead.
  if (linesFrom(entries, top_, height_ + 1) <= height_) followBottom_ = true;
}

void MessageViewport::entriesAddedInFront(std::size_t count) {
  // At the bottom nothing shifts; scrolled up, the same entry moves down by `count`.
  if (!followBottom_) top_.entry += count;
}

bool MessageViewport::atTop(const Entries& entries) const {
  return currentTop(entries) == Place{};
}

std::size_t MessageViewport::topEntry(const Entries& entries) const {
  return currentTop(entries).entry;
}

int MessageViewport::topEntryLine(const Entries& entries) const {
  return currentTop(entries).line;
}

void MessageViewport::lineUp(const Entries& entries, int n) {
  Place place = currentTop(entries);
  for (; n > 0 && !(place == Place{}); --n) {
    if (place.line > 0) {
      --place.line;
    } else {
      --place.entry;
      // Stepping into the previous entry lands on its last display line.
      place.line = lineCount(entries, place.entry) - 1;
    }
  }
  top_ = place;
  // sync switches back to following the bottom if the new place still leaves the last page short.
  followBottom_ = false;
  sync(entries);
}

void MessageViewport::lineDown(const Entries& entries, int n) {
  if (followBottom_) return;
  Place place = top_;
  for (; n > 0; --n) {
    if (place.line + 1 < lineCount(entries, place.entry)) {
      ++place.line;
    } else if (place.entry + 1 < entries.size()) {
      ++place.entry;
      place.line = 0;
    } else {
      // Stops at the last line of the last entry; sync then switches to following the bottom.
      break;
    }
  }
  top_ = place;
  sync(entries);
}

void MessageViewport::gotoTop(const Entries& entries) {
  top_ = {};
  followBottom_ = false;
  sync(entries);
}

std::vector<std::string> MessageViewport::visibleLines(const Entries& entries) const {
  std::vector<std::string> out;
  const Place top = currentTop(entries);
  for (std::size_t i = top.entry; i < entries.size(); ++i) {
    const std::vector<std::string>& lines = entryLines(entries, i);
    for (std::size_t l = i == top.entry ? static_cast<std::size_t>(top.line) : 0; l < lines.size();
         ++l) {
      // Stops at height_ rows; fewer are returned when the list ends first.
      if (static_cast<int>(out.size()) == height_) return out;
      out.push_back(lines[l]);
    }
  }
  return out;
}

}  // namespace plumo
