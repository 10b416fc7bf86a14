/*
 * Style::render builds a StyleRenderer, whose constructor turns the style and the current colour
 * profile into three SGR parameter strings: text (bold, italic, colours), blanks (background only)
 * and border (border colour). render() then replaces tabs and CRLF, word-wraps to the width left
 * inside the padding, frames the block row by row from the top margin to the bottom margin, and
 * cuts the result to maxWidth and maxHeight last. The renderer holds the style by reference and
 * lives only inside Style::render.
 */
#include <algorithm>
#include <string>

#include "text/repeat.hpp"
#include "tui/ansi.hpp"
#include "tui/block.hpp"
#include "tui/color_profile.hpp"
#include "tui/layout.hpp"
#include "tui/style.hpp"

namespace plumo::tui {

namespace {

constexpr int kTabCells = 4;

void appendParam(std::string& params, std::string_view param) {
  if (!params.empty()) params += ';';
  params += param;
}

void appendColor(std::string& params, int color, bool background, ColorProfile profile) {
  // NoColor adds nothing, so the params may stay empty and the text then goes out with no sequence
  // at all.
  switch (profile) {
    case ColorProfile::NoColor:
      return;
    case ColorProfile::Ansi256:
      appendParam(params, (background ? "48;5;" : "38;5;") + std::to_string(color));
      return;
    case ColorProfile::Ansi16: {
      int basic = nearestAnsi16(color);
      // Indices below 8 use the 30/40 codes and the rest use the bright 90/100 ones with basic %
      // 8, so basic 9 as a foreground gives 90 + 1 = 91.
      int base = basic < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      appendParam(params, std::to_string(base + basic % 8));
      return;
    }
  }
}

// Every run of styled cells opens its own sequence and resets after itself, so that runs
// can be cut, joined and placed freely.
void appendStyled(std::string& out, std::string_view params, std::string_view content) {
  // Empty content also emits no sequence, so no bare set-and-reset pair appears.
  if (params.empty() || content.empty()) {
    out += content;
    return;
  }
  out += "\x1b[";
  out += params;
  out += 'm';
  out += content;
  out += ansi::kResetStyle;
}

void appendStyledBlanks(std::string& out, std::string_view params, int count) {
  if (count <= 0) return;
  if (params.empty()) {
    appendBlanks(out, count);
    return;
  }
  out += "\x1b[";
  out += params;
  out += 'm';
  appendBlanks(out, count);
  out += ansi::kResetStyle;
}

bool needsNormalizing(std::string_view text) {
  return text.find_first_of("\t\r") != std::string_view::npos;
}

// Tabs become blanks and CRLF line ends plain line feeds.
std::string normalize(std::string_view text) {
  std::string out;
  // Leaves room for some tab growth, since each tab adds three bytes.
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') {
      appendBlanks(out, kTabCells);
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

// MaxWidth and maxHeight cut the finished block.
std::string applyLimits(std::string_view block, int maxWidth, int maxHeight) {
  Block b = splitBlock(block);
  std::size_t rows = b.lines.size();
  if (maxHeight > 0) rows = std::min(rows, static_cast<std::size_t>(maxHeight));
  std::string out;
  out.reserve(block.size());
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) out += '\n';
    const Block::Line& line = b.lines[i];
    // Lines wider than maxWidth are truncated and rows past maxHeight are dropped; a limit of zero
    // leaves that direction alone.
    if (maxWidth > 0 && line.width > maxWidth) {
      out += truncate(line.text, maxWidth);
    } else {
      out += line.text;
    }
  }
  return out;
}

}  // namespace

class StyleRenderer {
 public:
  explicit StyleRenderer(const Style& style) : s_(style) {
    ColorProfile profile = colorProfile();
    if (s_.bold_) appendParam(textParams_, "1");
    if (s_.italic_) appendParam(textParams_, "3");
    if (s_.fg_) appendColor(textParams_, *s_.fg_, false, profile);
    if (s_.bg_) {
      appendColor(textParams_, *s_.bg_, true, profile);
      appendColor(blankParams_, *s_.bg_, true, profile);
    }
    if (s_.borderFg_) appendColor(borderParams_, *s_.borderFg_, false, profile);
  }

  std::string render(std::string_view input) const {
    std::string normalized;
    std::string_view text = input;
    if (needsNormalizing(input)) {
      normalized = normalize(input);
      text = normalized;
    }
    Block block = splitBlock(text);
    std::string wrapped;
    // For example, width 20 with left and right padding 2 wraps at 16, and only when the widest
    // line exceeds 16; hardWrap then breaks words longer than that. When the padding leaves no
    // room, the text is left as it is.
    int wrapAt = s_.width_ - s_.padding_.left - s_.padding_.right;
    if (s_.width_ > 0 && wrapAt > 0 && block.widest > wrapAt) {
      wrapped = hardWrap(wordWrap(text, wrapAt), wrapAt);
      block = splitBlock(wrapped);
    }
    std::string out = frame(block, text.size());
    if (s_.maxWidth_ > 0 || s_.maxHeight_ > 0) {
      return applyLimits(out, s_.maxWidth_, s_.maxHeight_);
    }
    return out;
  }

 private:
  struct Frame {
    int innerWidth;  // padding included, border excluded
    int outerWidth;  // margins and border included
    int bodyRows;    // padding and filler lines included
  };

  Frame measure(const Block& block) const {
    const auto& pad = s_.padding_;
    // width_ is a minimum: a wider block, such as text that could not be wrapped, widens the
    // frame, and height_ likewise only adds rows.
    int inner = std::max(block.widest + pad.left + pad.right, s_.width_);
    int border = s_.border_ ? 2 : 0;
    int rows = pad.top + static_cast<int>(block.lines.size()) + pad.bottom;
    return {inner, s_.margin_.left + border + inner + s_.margin_.right, std::max(rows, s_.height_)};
  }

  std::string frame(const Block& block, std::size_t textBytes) const {
    Frame f = measure(block);
    int allRows = f.bodyRows + s_.margin_.top + s_.margin_.bottom + (s_.border_ ? 2 : 0);
    std::string out;
    // An estimate of about three bytes per cell, the size of a box-drawing character in UTF-8,
    // plus 48 per row for sequences.
    out.reserve(textBytes + static_cast<std::size_t>(allRows) *
                                (static_cast<std::size_t>(f.outerWidth) * 3 + 48));
    for (int i = 0; i < s_.margin_.top; ++i) blankRow(out, f.outerWidth);
    if (s_.border_) edgeRow(out, f.innerWidth, "╭", "╮");
    int row = 0;
    // row counts body rows across the three loops, so the rows after the text cover both the
    // bottom padding and any filler up to height_.
    for (; row < s_.padding_.top; ++row) paddingRow(out, f.innerWidth);
    for (const Block::Line& line : block.lines) {
      textRow(out, line, f.innerWidth);
      ++row;
    }
    for (; row < f.bodyRows; ++row) paddingRow(out, f.innerWidth);
    if (s_.border_) edgeRow(out, f.innerWidth, "╰", "╯");
    for (int i = 0; i < s_.margin_.bottom; ++i) blankRow(out, f.outerWidth);
    out.pop_back();  // every row ends with a line break
    return out;
  }

  void blankRow(std::string& out, int cells) const {
    appendBlanks(out, cells);
    out += '\n';
  }

  void edgeRow(std::string& out, int innerWidth, std::string_view left,
               std::string_view right) const {
    appendBlanks(out, s_.margin_.left);
    std::string edge(left);
    edge += text::repeat("─", innerWidth);
    edge += right;
    appendStyled(out, borderParams_, edge);
    appendBlanks(out, s_.margin_.right);
    out += '\n';
  }

  void openRow(std::string& out) const {
    appendBlanks(out, s_.margin_.left);
    if (s_.border_) appendStyled(out, borderParams_, "│");
  }

  void closeRow(std::string& out) const {
    if (s_.border_) appendStyled(out, borderParams_, "│");
    appendBlanks(out, s_.margin_.right);
    out += '\n';
  }

  void paddingRow(std::string& out, int innerWidth) const {
    openRow(out);
    appendStyledBlanks(out, blankParams_, innerWidth);
    closeRow(out);
  }

  void textRow(std::string& out, const Block::Line& line, int innerWidth) const {
    const auto& pad = s_.padding_;
    // fill is the slack left after the text and both paddings; shareBefore picks how much of it
    // goes left and the rest goes right, so each text row spans innerWidth cells when the line
    // fits.
    int fill = std::max(0, innerWidth - pad.left - pad.right - line.width);
    int before = shareBefore(fill, s_.align_);
    openRow(out);
    appendStyledBlanks(out, blankParams_, before + pad.left);
    appendStyled(out, textParams_, line.text);
    appendStyledBlanks(out, blankParams_, pad.right + fill - before);
    closeRow(out);
  }

  const Style& s_;
  std::string textParams_, blankParams_, borderParams_;
};

std::string Style::render(std::string_view text) const {
  return StyleRenderer(*this).render(text);
}

}  // namespace plumo::tui
