/*
 * Draws a labelled one-line input field. The value is split into one display string per code
 * point, each an asterisk when masked. A window of at most `width` characters is chosen so that
 * the cursor stays in view, and the cursor cell is drawn in inverted colours. The label is padded
 * to a fixed width. The result is either the label and value on one line, or a label line followed
 * by the bordered box with every line indented.
 */
#include "app/input_field.hpp"

#include <algorithm>
#include <vector>

#include "app/theme.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

constexpr int kLabelWidth = 12;
const std::string kIndent(10, ' ');

// One element per code point, so width and cursor count characters, not bytes.
std::vector<std::string> displayRunes(const InputFieldParams& field) {
  std::vector<std::string> runes;
  text::forEachCodePoint(field.value, [&](char32_t, std::size_t offset, std::size_t len) {
    runes.emplace_back(field.mask ? std::string_view("*") : field.value.substr(offset, len));
  });
  return runes;
}

// First visible character: the window follows the cursor once it passes the width.
int64_t windowStart(int64_t n, int64_t cursor, int64_t width) {
  // With 30 characters, width 20 and the cursor at 25, the window starts at 6, showing 6 to 25
  // with the cursor in the last column.
  if (n <= width) return 0;
  int64_t start = cursor >= width ? cursor - width + 1 : 0;
  return std::max<int64_t>(0, std::min(start, n - width));
}

std::string contentLine(const InputFieldParams& field, bool showCursor) {
  const tui::Style fieldStyle = tui::Style().background(colFieldBg).foreground(colLightGrey);
  const tui::Style cursorStyle = tui::Style().background(colWhite).foreground(colBlack);
  const std::vector<std::string> runes = displayRunes(field);
  const auto n = static_cast<int64_t>(runes.size());
  const int64_t width = field.width;
  const int64_t cursor = std::clamp<int64_t>(field.cursor, 0, n);
  const int64_t start = windowStart(n, cursor, width);
  const int64_t end = std::min(n, start + width);

  std::string visible;
  std::string line = fieldStyle.render(" ");
  // Runs of plain characters are styled as one piece; the cursor's cell breaks the run.
  auto flush = [&] {
    if (!visible.empty()) line += fieldStyle.render(visible);
    visible.clear();
  };
  for (int64_t i = start; i < end; ++i) {
    if (showCursor && i == cursor) {
      flush();
      line += cursorStyle.render(runes[static_cast<std::size_t>(i)]);
    } else {
      visible += runes[static_cast<std::size_t>(i)];
    }
  }
  flush();
  int64_t used = end - start;
  // A cursor after the last character is drawn as an extra blank cell.
  if (cursor == n && start <= cursor && cursor <= end) {
    line += (showCursor ? cursorStyle : fieldStyle).render(" ");
    ++used;
  }
  if (used < width)
    line += fieldStyle.render(std::string(static_cast<std::size_t>(width - used), ' '));
  // One field-coloured blank on each side frames the value.
  line += fieldStyle.render(" ");
  return line;
}

std::string labelLine(const InputFieldParams& field) {
  std::string label = std::string(field.label) + ":";
  const auto length = static_cast<int>(text::codePointCount(label));
  // Labels are padded to 12 code points so that the values line up; longer labels are not cut.
  if (length < kLabelWidth) label.append(static_cast<std::size_t>(kLabelWidth - length), ' ');
  const tui::Style style = field.active ? tui::Style().bold().foreground(colFieldFocus) : styleHelp;
  return style.render(label);
}

}  // namespace

std::string renderInputField(const InputFieldParams& field, bool cursorVisible) {
  const bool showCursor = field.active && cursorVisible;
  if (field.compact) return "  " + labelLine(field) + contentLine(field, showCursor);
  const tui::Style& box = field.active ? styleFieldBoxFocus : styleFieldBox;
  std::string out = kIndent + labelLine(field);
  std::string boxed = box.render(contentLine(field, showCursor));
  std::size_t start = 0;
  // Each line of the rendered box, including the last one that ends without a newline, goes on its
  // own line behind the indent.
  while (start <= boxed.size()) {
    std::size_t end = boxed.find('\n', start);
    if (end == std::string::npos) end = boxed.size();
    out += '\n';
    out += kIndent;
    out.append(boxed, start, end - start);
    start = end + 1;
  }
  return out;
}

}  // namespace plumo
