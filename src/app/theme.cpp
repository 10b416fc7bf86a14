/*
 * Defines the shared styles built from palette indices, the two logos as rows of block characters,
 * and helpers that render logos and lay text out by width. Each logo row is drawn in two styles,
 * one for its first part and one for the rest, and renderRows joins the rows. centerBlock measures
 * terminal cells, while padRight counts code points.
 */
#include "app/theme.hpp"

#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

using tui::Style;

const Style styleTitle = Style().bold().foreground(colAccent).marginBottom(1);
const Style styleMenuBtn = Style().padding(0, 3);
// The active variant repeats the base padding, so a button keeps its width when the selection
// moves to or from it.
const Style styleMenuBtnActive =
    Style().padding(0, 3).background(colAccent).foreground(colBlack).bold();
const Style styleBorder = Style().roundedBorder().borderForeground(colDim);
const Style styleBorderFocus = Style().roundedBorder().borderForeground(colFocusBorder);
const Style styleInputBorder = Style().roundedBorder().borderForeground(colDim);
const Style styleInputBorderFocus = Style().roundedBorder().borderForeground(colFocusBorder);
const Style stylePanelTitle = Style().bold().foreground(colAccent);
// Built the same way as styleRoomNameFull.
const Style stylePanelTitleFull = Style()
                                      .background(colHeaderBg)
                                      .foreground(colLightGrey)
                                      .bold()
                                      .align(tui::kLeft)
                                      .paddingLeft(1);
const Style styleMsgTime = Style().foreground(colDim);
const Style styleSystem = Style().foreground(colSystem);
const Style styleError = Style().foreground(colError);
const Style styleMsgLine = Style().paddingLeft(1).paddingRight(1);
const Style styleFooterBtn =
    Style().padding(0, 2).marginRight(1).background(colDarkGrey).foreground(colButtonText);
// Same padding and margin as styleFooterBtn, so footer buttons do not shift when one becomes
// active.
const Style styleFooterBtnActive =
    Style().padding(0, 2).marginRight(1).background(colAccent).foreground(colBlack).bold();
const Style styleHelp = Style().foreground(colDim);
const Style styleRoomNameFull = Style()
                                    .background(colHeaderBg)
                                    .foreground(colLightGrey)
                                    .bold()
                                    .align(tui::kLeft)
                                    .paddingLeft(1);
const Style styleMyName = Style().foreground(colMyName).bold();
const Style styleOtherName = Style().foreground(colOtherName);
const Style styleOwnerName = Style().foreground(colOwnerName).bold();
const Style styleLogoRed = Style().foreground(colLogoRed).bold();
const Style styleLogoAccent = Style().foreground(colLogoAccent).bold();
const Style styleVersion = Style().foreground(colVersion).italic();
const Style styleKey = Style().background(colDarkGrey).foreground(colKeyText).padding(0, 1);
const Style styleFieldBox = Style().roundedBorder().borderForeground(colDarkGrey).padding(0, 1);
const Style styleFieldBoxFocus =
    Style().roundedBorder().borderForeground(colFieldFocus).padding(0, 1);
const Style styleChatLogoRed = Style().foreground(colLogoRed).bold();
const Style styleChatLogoDim = Style().foreground(colLogoAccent);

// Every row's two parts have fixed widths, so the rows line up when joined.
const std::array<LogoRow, 6> logoLines = {{
    {"          ", "██                                                "},
    {"███▀▀▀██▄ ", "██   ██        ██  ████▀▀▀██▀▀▀████  ▄██▀▀▀▀▀▀▀██▄"},
    {"██     ██ ", "██   ██        ██  ██     ██     ██  ██         ██"},
    {"██     ██ ", "██   ██        ██  ██     ██     ██  ██         ██"},
    {"███▄▄▄██▀ ", "██▄  ▀██▄▄▄▄▄▄██▀  ██     ██     ██  ▀██▄▄▄▄▄▄▄██▀"},
    {"██        ", "                                                  "},
}};

const std::array<LogoRow, 4> logoChatLines = {{
    {"█▀▀▀█  ", "█   █    █  █▀▀█▀▀█  █▀▀▀▀█ "},
    {"█▄▄▄█  ", "█   █    █  █  █  █  █    █ "},
    {"█      ", "█▄  ▀▄▄▄▄▀  █  █  █  ▀▄▄▄▄▀ "},
    {"▀      ", "                            "},
}};

namespace {

// A newline goes between rows only, never after the last one.
template <std::size_t N>
std::string renderRows(const std::array<LogoRow, N>& rows, const Style& first, const Style& rest) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += first.render(rows[i].first);
    out += rest.render(rows[i].rest);
  }
  return out;
}

}  // namespace

std::string renderLogo() {
  return renderRows(logoLines, styleLogoRed, styleLogoAccent);
}

std::string renderChatLogo() {
  // The leading "\n" puts an empty line above the chat logo.
  return "\n" + renderRows(logoChatLines, styleChatLogoRed, styleChatLogoDim);
}

// Splits on '\n' and pads each line by its width in cells: width 10 and a 3-cell line give 7 free,
// 3 blanks left and 4 right. A trailing '\n' in `s` yields a last empty line of `width` blanks.
std::string centerBlock(std::string_view s, int width) {
  std::string out;
  // The reserve is only a size hint; the output can grow past it.
  out.reserve(s.size() + 64);
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('\n', start);
    std::string_view line = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    // A line at least `width` cells wide is copied unpadded and uncut.
    int free = width - tui::width(line);
    if (free > 0) {
      out.append(static_cast<std::size_t>(free / 2), ' ');
      out += line;
      out.append(static_cast<std::size_t>(free - free / 2), ' ');
    } else {
      out += line;
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Counts code points, not cells: "hello" at width 3 gives "hel", and "hi" at width 4 gives "hi"
// and two blanks. A width of 0 or less gives an empty string.
std::string padRight(std::string_view s, int width) {
  if (width <= 0) return "";
  const auto count = static_cast<std::size_t>(width);
  std::string out(text::firstCodePoints(s, count));
  std::size_t have = text::codePointCount(out);
  out.append(count - have, ' ');
  return out;
}

}  // namespace plumo
