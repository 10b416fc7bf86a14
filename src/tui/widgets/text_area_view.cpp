/*
 * Renders the text area as a block of height_ rows, each the prompt followed by text padded to the
 * text width. When the buffer is one empty line and a placeholder is set, view() draws the
 * placeholder instead. Otherwise it wraps each line into segments and skips the wrapped rows above
 * scrollRow_. Each visible segment goes to drawRow, which splits it around the cursor, and
 * drawEmptyRow fills the rows below the content. The finished block is painted in the base style.
 */
#include <string>

#include "text/utf8.hpp"
#include "text/width.hpp"
#include "tui/ansi.hpp"
#include "tui/widgets/text_area.hpp"

namespace plumo::tui {

namespace {

// The cursor cell is the character under it in reverse video.
constexpr std::string_view kReverseOn = "\x1b[7m";

std::string blanks(int cells) {
  return std::string(static_cast<std::size_t>(std::max(0, cells)), ' ');
}

std::string paint(const Style& style, std::string_view text) {
  // Empty text or a default style comes back unchanged, so no styling sequences are added around
  // nothing.
  if (text.empty() || style == Style()) return std::string(text);
  return style.render(text);
}

}  // namespace

std::string TextArea::view() const {
  const TextAreaStyles& look = styles();
  if (lines_.size() == 1 && lines_.front().empty() && !placeholder_.empty()) {
    return paint(look.base, drawPlaceholder(look));
  }
  // An unstyled cursor line is drawn like the rest of the text.
  const Style& cursorLineStyle = look.cursorLine == Style() ? look.text : look.cursorLine;
  std::string out;
  int displayRow = 0;
  int shown = 0;
  for (int i = 0; i < lineCount() && shown < height_; ++i) {
    std::vector<WrapSegment> rows = wrap(lines_[i]);
    // A line without the cursor gets rows.size(), an index the loop never reaches, so none of its
    // segments draws a cursor.
    std::size_t cursorRow = i == row_ ? segmentOfCursor(rows) : rows.size();
    const Style& lineStyle = i == row_ ? cursorLineStyle : look.text;
    for (std::size_t r = 0; r < rows.size() && shown < height_; ++r, ++displayRow) {
      // displayRow counts wrapped rows from the top of the buffer. With scrollRow_ 3 and two lines
      // that wrap to 2 rows each, only the second row of the second line is drawn.
      if (displayRow < scrollRow_) continue;
      // The newline goes only between rows, so the block has no trailing newline.
      if (shown++ > 0) out += '\n';
      out += drawPrompt(look);
      out += drawRow(lines_[i], rows[r], r == cursorRow, lineStyle);
    }
  }
  for (; shown < height_; ++shown) {
    if (shown > 0) out += '\n';
    out += drawPrompt(look) + drawEmptyRow(look);
  }
  return paint(look.base, out);
}

std::string TextArea::drawRow(const std::string& line, const WrapSegment& segment, bool withCursor,
                              const Style& textStyle) const {
  std::string_view text = std::string_view(line).substr(segment.begin, segment.end - segment.begin);
  // Cells left after the segment: a text width of 10 and a 7-cell segment leave 3 blanks.
  int fill = textWidth() - segment.cells;
  if (!withCursor) return paint(textStyle, std::string(text) + blanks(fill));

  // col_ and the segment bounds are byte offsets into the line, so at is the cursor's byte
  // position within the segment.
  std::size_t at = col_ - segment.begin;
  std::string_view before = text.substr(0, at);
  // A cursor past the last character is drawn on a blank cell, which uses up one cell of the fill.
  if (at == text.size()) {
    return paint(textStyle, before) + drawCursor(" ", textStyle) +
           paint(textStyle, blanks(fill - 1));
  }
  // The cursor covers the whole grapheme cluster, so a multi-byte character is never split by the
  // escape sequences.
  std::size_t length = text::clusterLengthAt(text, at);
  return paint(textStyle, before) + drawCursor(text.substr(at, length), textStyle) +
         paint(textStyle, std::string(text.substr(at + length)) + blanks(fill));
}

std::string TextArea::drawCursor(std::string_view cluster, const Style& hiddenStyle) const {
  if (!cursorShown()) return paint(hiddenStyle, cluster);
  std::string out(kReverseOn);
  (out += cluster) += ansi::kResetStyle;
  return out;
}

std::string TextArea::drawPrompt(const TextAreaStyles& styles) const {
  return paint(styles.prompt, prompt_);
}

std::string TextArea::drawEmptyRow(const TextAreaStyles& styles) const {
  return paint(styles.endOfBuffer, blanks(textWidth()));
}

// The first line of the placeholder, cut to the text width, with the cursor on its first
// cell.
std::string TextArea::drawPlaceholder(const TextAreaStyles& styles) const {
  std::string_view text = std::string_view(placeholder_).substr(0, placeholder_.find('\n'));
  std::size_t end = 0;
  int cells = 0;
  // Whole clusters are taken while they fit. With a width of 5 and clusters 2 cells wide, two are
  // taken and cells ends at 4.
  while (end < text.size()) {
    std::size_t length = text::clusterLengthAt(text, end);
    int width = text::clusterWidth(text.substr(end, length));
    if (cells + width > textWidth()) break;
    end += length;
    cells += width;
  }
  std::string out = drawPrompt(styles);
  // Nothing fits, either because the first line is empty or because its first cluster is wider
  // than the text width, so the cursor sits on a blank.
  if (end == 0) {
    out += drawCursor(" ", styles.placeholder) + paint(styles.placeholder, blanks(textWidth() - 1));
  } else {
    std::size_t first = text::clusterLengthAt(text, 0);
    out += drawCursor(text.substr(0, first), styles.placeholder) +
           paint(styles.placeholder,
                 std::string(text.substr(first, end - first)) + blanks(textWidth() - cells));
  }
  for (int row = 1; row < height_; ++row) out += '\n' + drawPrompt(styles) + drawEmptyRow(styles);
  return out;
}

}  // namespace plumo::tui
