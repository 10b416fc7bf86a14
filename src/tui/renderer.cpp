/*
 * Renderer keeps screen_, the grid the terminal is taken to show; draw() diffs every row of the
 * next grid against it with RowDiff. All rows share one FrameWriter, which remembers cursor
 * position, style and link across rows, so moves and SGR changes are sent only when needed. After
 * each frame screen_ becomes the new grid. resize(), invalidate() and repaint() set fullRepaint_,
 * which makes the next draw clear the screen and diff against a blank grid of the new size.
 */
#include "tui/renderer.hpp"

#include <string>
#include <vector>

#include "tui/ansi.hpp"

namespace plumo::tui {

namespace {

constexpr std::string_view kBeginFrame = "\x1b[?2026h\x1b[?7l";
constexpr std::string_view kEndFrame = "\x1b[?7h\x1b[?2026l";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kEraseRight = "\x1b[K";
constexpr std::string_view kLinkStart = "\x1b]8;;";
// Unchanged cells shorter than this between two changed ones are rewritten rather than
// skipped with a cursor move, which costs about as many bytes.
constexpr int kMaxRewrittenGap = 4;

// Default colour gives 39 or 49, 0..7 the basic codes, 8..15 the bright ones and anything else the
// 256-colour form; for example colour 9 in the foreground gives 30 + 60 + 1 = 91, and background
// 200 gives "48;5;200".
std::string colorCode(std::int16_t color, bool foreground) {
  int base = foreground ? 30 : 40;
  if (color == CellStyle::kDefaultColor) return std::to_string(base + 9);
  if (color < 8) return std::to_string(base + color);
  if (color < 16) return std::to_string(base + 60 + color - 8);
  return std::to_string(base + 8) + ";5;" + std::to_string(color);
}

std::string sgr(const std::vector<std::string>& codes) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += ';';
    out += codes[i];
  }
  return out + 'm';
}

std::vector<std::string> codesFromDefault(const CellStyle& to) {
  std::vector<std::string> codes;
  if (to.bold) codes.emplace_back("1");
  if (to.italic) codes.emplace_back("3");
  if (to.fg != CellStyle::kDefaultColor) codes.push_back(colorCode(to.fg, true));
  if (to.bg != CellStyle::kDefaultColor) codes.push_back(colorCode(to.bg, false));
  return codes;
}

// The shorter of changing only what differs and starting over from a reset.
std::string styleChange(const CellStyle& from, const CellStyle& to) {
  if (from == to) return "";
  if (to.isDefault()) return std::string(ansi::kResetStyle);
  std::vector<std::string> delta;
  if (from.bold != to.bold) delta.emplace_back(to.bold ? "1" : "22");
  if (from.italic != to.italic) delta.emplace_back(to.italic ? "3" : "23");
  if (from.fg != to.fg) delta.push_back(colorCode(to.fg, true));
  if (from.bg != to.bg) delta.push_back(colorCode(to.bg, false));
  // Example: going from bold, fg 1, bg 4 to plain fg 2, the delta is ESC[22;32;49m (11 bytes) and
  // the reset form is ESC[0;32m (7 bytes), so the reset wins; on a tie the delta is kept.
  std::vector<std::string> fromReset{"0"};
  for (auto& code : codesFromDefault(to)) fromReset.push_back(std::move(code));
  std::string byDelta = sgr(delta);
  std::string byReset = sgr(fromReset);
  return byDelta.size() <= byReset.size() ? byDelta : byReset;
}

// Emits cursor moves, style changes and cells, remembering where the cursor is and which
// attributes are set so that neither is sent twice.
class FrameWriter {
 public:
  FrameWriter(std::string& out, int width) : out_(out), width_(width) {}

  void moveTo(int col, int row) {
    if (row == row_ && col == col_) return;
    // A forward move on the same row is relative; anything else, or an unknown column (-1), is
    // absolute and 1-based, so row 3, column 5 becomes ESC[4;6H.
    if (row == row_ && col_ >= 0 && col > col_) {
      out_ += "\x1b[" + std::to_string(col - col_) + "C";
    } else {
      out_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    }
    row_ = row;
    col_ = col;
  }

  // cells is 2 for a wide character, so the remembered column skips its continuation cell.
  void put(const Cell& cell, int cells) {
    setLink(cell.link);
    setStyle(cell.style);
    out_ += cell.cluster;
    col_ += cells;
    // With autowrap off the cursor stays on the last column; call it unknown.
    if (col_ >= width_) col_ = -1;
  }

  // Link and style go back to default first, so the erased cells carry neither from the run
  // before.
  void eraseRight() {
    setLink("");
    setStyle(CellStyle{});
    out_ += kEraseRight;
  }

  void finish() {
    setLink("");
    setStyle(CellStyle{});
  }

 private:
  // A terminal keeps the link open across cursor moves: it is set before every cell.
  void setLink(const std::string& link) {
    if (link == link_) return;
    out_ += kLinkStart;
    out_ += link;
    out_ += ansi::kStringTerminator;
    link_ = link;
  }

  void setStyle(const CellStyle& style) {
    out_ += styleChange(style_, style);
    style_ = style;
  }

  std::string& out_;
  int width_;
  int row_ = -1;
  int col_ = -1;
  CellStyle style_;
  std::string link_;
};

class RowDiff {
 public:
  RowDiff(const Grid& before, const Grid& after, int row)
      : before_(before), after_(after), row_(row) {
    // lastChanged_ ends as the rightmost differing column, or -1 when the row is unchanged;
    // blankFrom_ is where the trailing run of blank cells in the new row starts, or width when the
    // last cell is not blank.
    int width = after.width();
    for (int col = 0; col < width; ++col) {
      if (changed(col)) lastChanged_ = col;
    }
    blankFrom_ = width;
    while (blankFrom_ > 0 && after.at(blankFrom_ - 1, row).isBlank()) --blankFrom_;
  }

  bool changed(int col) const { return before_.at(col, row_) != after_.at(col, row_); }

  void write(FrameWriter& out) const {
    int col = 0;
    while (col <= lastChanged_) {
      if (!changed(col)) {
        ++col;
        continue;
      }
      // A change on the right half of a wide character is drawn from its left half, since the
      // character is written from its first column.
      if (after_.at(col, row_).isContinuation() && col > 0) --col;
      out.moveTo(col, row_);
      col = writeRun(out, col);
    }
  }

 private:
  // Writes from `col` while cells differ or the gap to the next change is short; returns
  // the column after the run.
  int writeRun(FrameWriter& out, int col) const {
    while (col <= lastChanged_) {
      // Within the trailing blanks, one erase of three bytes replaces the rest of the row when at
      // least that many changed columns remain, and returning the width ends write()'s loop. With
      // lastChanged_ 9 the erase is used at column 6 or before; from column 7 on, the blanks are
      // written out.
      if (col >= blankFrom_ && lastChanged_ - col >= static_cast<int>(kEraseRight.size())) {
        out.eraseRight();
        return after_.width();
      }
      // A gap of four or more unchanged cells ends the run, and write() skips it with a cursor
      // move; shorter gaps are rewritten.
      if (!changed(col) && unchangedRunFrom(col) >= kMaxRewrittenGap) return col;
      const Cell& cell = after_.at(col, row_);
      int cells = isWide(col) ? 2 : 1;
      out.put(cell, cells);
      col += cells;
    }
    return col;
  }

  bool isWide(int col) const {
    return col + 1 < after_.width() && after_.at(col + 1, row_).isContinuation();
  }

  int unchangedRunFrom(int col) const {
    int end = col;
    while (end <= lastChanged_ && !changed(end)) ++end;
    return end - col;
  }

  const Grid& before_;
  const Grid& after_;
  int row_;
  int lastChanged_ = -1;
  int blankFrom_ = 0;
};

}  // namespace

void Renderer::resize(int width, int height) {
  screen_ = Grid(width, height);
  fullRepaint_ = true;
}

void Renderer::invalidate() {
  fullRepaint_ = true;
}

std::string Renderer::render(std::string_view view) {
  return draw(parseFrame(view, screen_.width(), screen_.height()));
}

std::string Renderer::repaint() {
  fullRepaint_ = true;
  // A copy, because draw() replaces screen_ with a blank grid before it reads next.
  Grid last = screen_;
  return draw(last);
}

std::string Renderer::draw(const Grid& next) {
  // A zero-sized grid draws nothing and leaves screen_ and fullRepaint_ as they are.
  if (next.width() == 0 || next.height() == 0) return "";
  std::string body;
  if (fullRepaint_) {
    body += ansi::kResetStyle;
    body += kClearScreen;
    screen_ = Grid(next.width(), next.height());
  }
  FrameWriter writer(body, next.width());
  for (int row = 0; row < next.height(); ++row) RowDiff(screen_, next, row).write(writer);
  screen_ = next;
  fullRepaint_ = false;
  // Nothing changed, so no bracket is sent and the caller gets an empty string.
  if (body.empty()) return body;
  writer.finish();
  std::string out(kBeginFrame);
  out += body;
  out += kEndFrame;
  return out;
}

}  // namespace plumo::tui
