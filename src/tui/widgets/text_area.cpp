/*
 * The editing model stores the value as one string per line, with the cursor as a line index and a
 * byte offset. Keys map to member-function pointers; update runs one and then snaps the cursor to
 * a cluster boundary and scrolls it into view. Insertions pass through cleanTyped and the
 * character limit before insertClean splices them in. Wrapped rows are never stored: wrap
 * recomputes them with softWrap whenever vertical moves or scrolling need them. Blinking relies on
 * tags, since each restart bumps blinkTag_ and only the newest timer event toggles the cursor.
 */
#include "tui/widgets/text_area.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "text/sanitize.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"

namespace plumo::tui {

namespace {

int newBlinkId() {
  static std::atomic<int> next{1};
  // One counter for all text areas; the atomic increment keeps ids distinct across threads.
  return next++;
}

std::size_t nextBoundary(std::string_view line, std::size_t pos) {
  return pos + text::clusterLengthAt(line, pos);
}

std::size_t prevBoundary(std::string_view line, std::size_t pos) {
  std::size_t prev = 0;
  // clusterLengthAt only measures forward, so this scans from the line start and keeps the last
  // boundary before pos (0 when pos is 0).
  for (std::size_t i = 0; i < pos; i = nextBoundary(line, i)) prev = i;
  return prev;
}

bool isBlankAt(std::string_view line, std::size_t pos) {
  return text::isSpace(text::decodeAt(line, pos).cp);
}

// Typed or pasted text as the buffer holds it: one kind of line break, tabs as blanks and
// no other control characters, so that nothing typed can drive the terminal.
std::string cleanTyped(std::string_view raw) {
  std::string in = text::sanitize(raw);
  std::string out;
  bool afterCR = false;
  text::forEachCodePoint(in, [&](char32_t cp, std::size_t offset, std::size_t length) {
    // A '\n' right after '\r' is the second half of one break, so "a\r\nb" gives "a\nb" while
    // "\r\r" gives two breaks.
    bool lfOfCRLF = afterCR && cp == U'\n';
    afterCR = cp == U'\r';
    if (lfOfCRLF) return;
    if (cp == U'\r' || cp == U'\n') {
      out += '\n';
    } else if (cp == U'\t') {
      out += "    ";
    } else if (cp >= 0x20 && (cp < 0x7F || cp > 0x9F)) {
      out.append(in, offset, length);
    }
  });
  return out;
}

// The cursor position in row `index` of a wrapped line nearest to `goal` cells from the
// row's start without passing it. Only the last row may take the cursor past its end: the
// end of any other row is the start of the next.
std::size_t positionInRow(std::string_view line, const std::vector<WrapSegment>& rows,
                          std::size_t index, int goal) {
  const WrapSegment& row = rows[index];
  bool lastRow = index + 1 == rows.size();
  std::size_t pos = row.begin;
  int cells = 0;
  while (pos < row.end) {
    std::size_t next = nextBoundary(line, pos);
    int width = text::clusterWidth(line.substr(pos, next - pos));
    // On a non-last row, the position at its end belongs to the next row, so the cursor stops
    // before the row's final cluster instead.
    if (cells + width > goal || (!lastRow && next == row.end)) break;
    pos = next;
    cells += width;
  }
  return pos;
}

}  // namespace

TextArea::TextArea() : id_(newBlinkId()) {}

void TextArea::setWidth(int cells) {
  width_ = cells;
  keepCursorVisible();
}

void TextArea::setHeight(int rows) {
  // At least one row, so keepCursorVisible always has a window to fit the cursor into.
  height_ = std::max(1, rows);
  keepCursorVisible();
}

void TextArea::setPrompt(std::string prompt) {
  prompt_ = std::move(prompt);
  keepCursorVisible();
}

void TextArea::setStyles(const TextAreaStyles& focused, const TextAreaStyles& blurred) {
  focusedStyles_ = focused;
  blurredStyles_ = blurred;
}

std::optional<BlinkRequest> TextArea::focus() {
  focused_ = true;
  return startBlink();
}

void TextArea::blur() {
  focused_ = false;
}

std::optional<BlinkRequest> TextArea::startBlink() {
  if (!focused_) return std::nullopt;
  cursorOn_ = true;
  // Each request carries a fresh tag, so earlier timers still pending fail the tag check in
  // blinkTick.
  return BlinkRequest{kBlinkPeriod, {id_, ++blinkTag_}};
}

std::optional<BlinkRequest> TextArea::blinkTick(const TextAreaBlink& event) {
  if (!focused_ || event.id != id_ || event.tag != blinkTag_) return std::nullopt;
  cursorOn_ = !cursorOn_;
  return BlinkRequest{kBlinkPeriod, {id_, ++blinkTag_}};
}

TextArea::Action TextArea::actionFor(std::string_view keyName) {
  static constexpr std::pair<std::string_view, Action> kKeyMap[] = {
      {"left", &TextArea::moveLeft},
      {"ctrl+b", &TextArea::moveLeft},
      {"right", &TextArea::moveRight},
      {"ctrl+f", &TextArea::moveRight},
      {"up", &TextArea::moveUp},
      {"ctrl+p", &TextArea::moveUp},
      {"down", &TextArea::moveDown},
      {"ctrl+n", &TextArea::moveDown},
      {"home", &TextArea::moveLineStart},
      {"ctrl+a", &TextArea::moveLineStart},
      {"end", &TextArea::moveLineEnd},
      {"ctrl+e", &TextArea::moveLineEnd},
      {"ctrl+home", &TextArea::moveTextStart},
      {"alt+<", &TextArea::moveTextStart},
      {"ctrl+end", &TextArea::moveTextEnd},
      {"alt+>", &TextArea::moveTextEnd},
      {"alt+left", &TextArea::moveWordLeft},
      {"alt+b", &TextArea::moveWordLeft},
      {"ctrl+left", &TextArea::moveWordLeft},
      {"alt+right", &TextArea::moveWordRight},
      {"alt+f", &TextArea::moveWordRight},
      {"ctrl+right", &TextArea::moveWordRight},
      {"backspace", &TextArea::deleteBack},
      {"ctrl+h", &TextArea::deleteBack},
      {"delete", &TextArea::deleteForward},
      {"ctrl+d", &TextArea::deleteForward},
      {"alt+backspace", &TextArea::deleteWordBack},
      {"ctrl+w", &TextArea::deleteWordBack},
      {"alt+delete", &TextArea::deleteWordForward},
      {"alt+d", &TextArea::deleteWordForward},
      {"ctrl+k", &TextArea::deleteToLineEnd},
      {"ctrl+u", &TextArea::deleteToLineStart},
      {"enter", &TextArea::insertLineBreak},
  };
  for (const auto& [name, action] : kKeyMap) {
    // A linear scan; an unknown name gives nullptr, and update then treats the key as typed text.
    if (name == keyName) return action;
  }
  return nullptr;
}

std::optional<BlinkRequest> TextArea::update(const KeyEvent& key) {
  if (!focused_) return std::nullopt;
  if (key.paste) {
    insertString(key.text);
  } else if (Action action = actionFor(key.name)) {
    // Any other action drops the goal column, so a run of up/down moves keeps the column of its
    // first move.
    if (action != &TextArea::moveUp && action != &TextArea::moveDown) goalCell_.reset();
    (this->*action)();
    snapCursor();
    keepCursorVisible();
  } else if (!key.alt && !key.text.empty()) {
    insertString(key.text);
  }
  return startBlink();
}

std::string TextArea::value() const {
  std::string out = lines_.front();
  for (std::size_t i = 1; i < lines_.size(); ++i) (out += '\n') += lines_[i];
  return out;
}

void TextArea::setValue(std::string_view text) {
  reset();
  insertString(text);
}

void TextArea::reset() {
  lines_.assign(1, std::string());
  row_ = 0;
  col_ = 0;
  goalCell_.reset();
  scrollRow_ = 0;
}

void TextArea::insertString(std::string_view text) {
  std::string clean = cleanTyped(text);
  if (charLimit_ > 0) {
    int room = charLimit_ - length();
    if (room <= 0) return;
    // The room counts code points with each break as one; for example, limit 10 and length 8 keep
    // the first two code points.
    clean = std::string(text::firstCodePoints(clean, static_cast<std::size_t>(room)));
  }
  insertClean(clean);
  goalCell_.reset();
  keepCursorVisible();
}

void TextArea::insertClean(std::string_view text) {
  // The text after the cursor is split off and put back after the last inserted line, so "ab|cd"
  // plus "x\ny" gives "abx" and "y|cd".
  std::string tail = lines_[row_].substr(col_);
  lines_[row_].erase(col_);
  for (std::size_t start = 0;;) {
    std::size_t lineBreak = text.find('\n', start);
    lines_[row_] += text.substr(start, lineBreak - start);
    if (lineBreak == std::string_view::npos) break;
    lines_.insert(lines_.begin() + row_ + 1, std::string());
    ++row_;
    start = lineBreak + 1;
  }
  col_ = lines_[row_].size();
  lines_[row_] += tail;
  snapCursor();
}

int TextArea::length() const {
  // The breaks between lines, one code point each.
  std::size_t count = lines_.size() - 1;
  for (const std::string& line : lines_) count += text::codePointCount(line);
  return static_cast<int>(count);
}

int TextArea::cursorColumn() const {
  return static_cast<int>(text::codePointCount(std::string_view(lines_[row_]).substr(0, col_)));
}

// Text inserted before a combining mark, or lines joined before one, can leave the cursor
// inside a grapheme cluster; it moves to the end of that cluster.
void TextArea::snapCursor() {
  const std::string& line = lines_[row_];
  std::size_t pos = 0;
  while (pos < col_) pos = nextBoundary(line, pos);
  col_ = pos;
}

// ---- cursor moves ----

void TextArea::moveLeft() {
  if (col_ > 0) {
    col_ = prevBoundary(lines_[row_], col_);
  } else if (row_ > 0) {
    --row_;
    // At a line start, one step left crosses the line break to the end of the previous line.
    col_ = lines_[row_].size();
  }
}

void TextArea::moveRight() {
  if (col_ < lines_[row_].size()) {
    col_ = nextBoundary(lines_[row_], col_);
  } else if (row_ + 1 < lineCount()) {
    ++row_;
    col_ = 0;
  }
}

// Moves one wrapped row, keeping the column of the first of a series of vertical moves.
// Past the first or last row the cursor goes to the start or end of the text.
void TextArea::moveVertically(int direction) {
  std::vector<WrapSegment> rows = wrap(lines_[row_]);
  std::size_t index = segmentOfCursor(rows);
  int goal = goalCell_.value_or(text::displayWidth(
      std::string_view(lines_[row_]).substr(rows[index].begin, col_ - rows[index].begin)));
  if (direction < 0 && index > 0) {
    --index;
  } else if (direction < 0 && row_ > 0) {
    rows = wrap(lines_[--row_]);
    index = rows.size() - 1;
  } else if (direction > 0 && index + 1 < rows.size()) {
    ++index;
  } else if (direction > 0 && row_ + 1 < lineCount()) {
    rows = wrap(lines_[++row_]);
    index = 0;
  } else {
    direction < 0 ? moveLineStart() : moveLineEnd();
    goalCell_.reset();
    return;
  }
  // With goal 7 and a shorter target row, the cursor lands at that row's end, or just before it
  // when the row is not the line's last.
  col_ = positionInRow(lines_[row_], rows, index, goal);
  goalCell_ = goal;
}

void TextArea::moveLineStart() {
  col_ = 0;
}
void TextArea::moveLineEnd() {
  col_ = lines_[row_].size();
}

void TextArea::moveTextStart() {
  row_ = 0;
  col_ = 0;
}

void TextArea::moveTextEnd() {
  row_ = lineCount() - 1;
  col_ = lines_[row_].size();
}

// Word moves treat line breaks as blanks: they skip blanks, then the word.
void TextArea::moveWordLeft() {
  for (;;) {
    if (col_ == 0) {
      if (row_ == 0) return;
      moveLeft();
      continue;
    }
    std::size_t prev = prevBoundary(lines_[row_], col_);
    // Passing a line start counts as crossing a blank; the loop ends only at a non-blank or at the
    // very start of the text.
    if (!isBlankAt(lines_[row_], prev)) break;
    col_ = prev;
  }
  while (col_ > 0 && !isBlankAt(lines_[row_], prevBoundary(lines_[row_], col_))) {
    col_ = prevBoundary(lines_[row_], col_);
  }
}

void TextArea::moveWordRight() {
  for (;;) {
    if (col_ == lines_[row_].size()) {
      if (row_ + 1 == lineCount()) return;
      moveRight();
      continue;
    }
    if (!isBlankAt(lines_[row_], col_)) break;
    col_ = nextBoundary(lines_[row_], col_);
  }
  while (col_ < lines_[row_].size() && !isBlankAt(lines_[row_], col_)) {
    col_ = nextBoundary(lines_[row_], col_);
  }
}

// ---- deletion ----

void TextArea::deleteBack() {
  if (col_ > 0) {
    std::size_t prev = prevBoundary(lines_[row_], col_);
    lines_[row_].erase(prev, col_ - prev);
    col_ = prev;
  } else if (row_ > 0) {
    // Joins this line onto the previous one; the cursor lands at the join point.
    col_ = lines_[row_ - 1].size();
    lines_[row_ - 1] += lines_[row_];
    lines_.erase(lines_.begin() + row_);
    --row_;
  }
}

void TextArea::deleteForward() {
  std::string& line = lines_[row_];
  if (col_ < line.size()) {
    // Erases one whole cluster, so a letter and its combining marks go together.
    line.erase(col_, nextBoundary(line, col_) - col_);
  } else if (row_ + 1 < lineCount()) {
    line += lines_[row_ + 1];
    lines_.erase(lines_.begin() + row_ + 1);
  }
}

// Deletes the blanks and then the word before the cursor; at a line start, the line break.
void TextArea::deleteWordBack() {
  if (col_ == 0) return deleteBack();
  std::string& line = lines_[row_];
  std::size_t end = col_;
  while (col_ > 0 && isBlankAt(line, prevBoundary(line, col_))) col_ = prevBoundary(line, col_);
  while (col_ > 0 && !isBlankAt(line, prevBoundary(line, col_))) col_ = prevBoundary(line, col_);
  line.erase(col_, end - col_);
}

void TextArea::deleteWordForward() {
  std::string& line = lines_[row_];
  if (col_ == line.size()) return deleteForward();
  std::size_t end = col_;
  while (end < line.size() && isBlankAt(line, end)) end = nextBoundary(line, end);
  while (end < line.size() && !isBlankAt(line, end)) end = nextBoundary(line, end);
  line.erase(col_, end - col_);
}

void TextArea::deleteToLineEnd() {
  // At the line end this does nothing; unlike deleteForward, it never joins lines.
  lines_[row_].erase(col_);
}

void TextArea::deleteToLineStart() {
  lines_[row_].erase(0, col_);
  col_ = 0;
}

// ---- wrapping and scrolling ----

int TextArea::textWidth() const {
  // The prompt is drawn on every row, so its width comes off each one, leaving at least one cell.
  return std::max(1, width_ - text::displayWidth(prompt_));
}

std::vector<WrapSegment> TextArea::wrap(const std::string& line) const {
  return softWrap(line, textWidth());
}

// A cursor at a row boundary belongs to the row that starts there.
std::size_t TextArea::segmentOfCursor(const std::vector<WrapSegment>& rows) const {
  std::size_t index = 0;
  while (index + 1 < rows.size() && rows[index + 1].begin <= col_) ++index;
  return index;
}

int TextArea::displayRowCount() const {
  std::size_t count = 0;
  // softWrap returns at least one row per line, so an empty line still takes a row.
  for (const std::string& line : lines_) count += wrap(line).size();
  return static_cast<int>(count);
}

int TextArea::cursorDisplayRow() const {
  std::size_t row = 0;
  for (int i = 0; i < row_; ++i) row += wrap(lines_[i]).size();
  // Every call rewraps all lines up to the cursor's.
  return static_cast<int>(row + segmentOfCursor(wrap(lines_[row_])));
}

void TextArea::keepCursorVisible() {
  int cursor = cursorDisplayRow();
  if (cursor < scrollRow_) scrollRow_ = cursor;
  // Scrolls only as far as needed. The clamp then stops the window past the last full screen; 10
  // rows at height 6 allow at most 4.
  if (cursor >= scrollRow_ + height_) scrollRow_ = cursor - height_ + 1;
  scrollRow_ = std::clamp(scrollRow_, 0, std::max(0, displayRowCount() - height_));
}

}  // namespace plumo::tui
