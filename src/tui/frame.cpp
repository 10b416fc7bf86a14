#include "tui/frame.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "text/width.hpp"
#include "tui/ansi.hpp"

namespace plumo::tui {

namespace {

constexpr int kMaxSgrValue = 9999;
constexpr std::size_t kMaxLinkTarget = 2048;

bool isControlByte(unsigned char b) {
  return b < 0x20 || b == 0x7f;
}
bool isC1(char32_t cp) {
  return cp >= 0x80 && cp <= 0x9f;
}

std::vector<int> sgrCodes(std::string_view params) {
  std::vector<int> codes{0};
  for (char c : params) {
    if (c == ';' || c == ':') {
      codes.push_back(0);
    } else if (c >= '0' && c <= '9') {
      codes.back() = std::min(codes.back() * 10 + (c - '0'), kMaxSgrValue);
    }
  }
  return codes;
}

// 38 and 48 take "5;N" (a palette index) or "2;R;G;B" (true colour, which we do not draw).
// Returns how many extra codes the colour used, or sets nothing and consumes the rest when
// the form is unknown.
std::size_t applyExtendedColor(const std::vector<int>& codes, std::size_t i, std::int16_t& slot) {
  if (i + 2 < codes.size() && codes[i + 1] == 5) {
    if (codes[i + 2] <= 255) slot = static_cast<std::int16_t>(codes[i + 2]);
    return 2;
  }
  if (i + 1 < codes.size() && codes[i + 1] == 2) return 4;
  return codes.size();
}

void applySgr(std::string_view params, CellStyle& style) {
  std::vector<int> codes = sgrCodes(params);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    if (c == 0) {
      style = CellStyle{};
    } else if (c == 1) {
      style.bold = true;
    } else if (c == 3) {
      style.italic = true;
    } else if (c == 22) {
      style.bold = false;
    } else if (c == 23) {
      style.italic = false;
    } else if (c >= 30 && c <= 37) {
      style.fg = static_cast<std::int16_t>(c - 30);
    } else if (c >= 90 && c <= 97) {
      style.fg = static_cast<std::int16_t>(c - 90 + 8);
    } else if (c == 39) {
      style.fg = CellStyle::kDefaultColor;
    } else if (c >= 40 && c <= 47) {
      style.bg = static_cast<std::int16_t>(c - 40);
    } else if (c >= 100 && c <= 107) {
      style.bg = static_cast<std::int16_t>(c - 100 + 8);
    } else if (c == 49) {
      style.bg = CellStyle::kDefaultColor;
    } else if (c == 38) {
      i += applyExtendedColor(codes, i, style.fg);
    } else if (c == 48) {
      i += applyExtendedColor(codes, i, style.bg);
    }
  }
}

// A CSI sequence: parameter bytes, intermediate bytes, one final byte. A byte that cannot
// belong to it ends it early (and is not consumed). Applies it when it is an SGR.
std::size_t consumeCsi(std::string_view s, std::size_t start, CellStyle& style) {
  std::size_t i = start;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3f) ++i;
  std::size_t paramsEnd = i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2f) ++i;
  if (i >= s.size() || s[i] < 0x40 || s[i] > 0x7e) return i;
  bool plainParams = paramsEnd == i && (paramsEnd == start || (s[start] >= '0' && s[start] <= ';'));
  if (s[i] == 'm' && plainParams) applySgr(s.substr(start, paramsEnd - start), style);
  return i + 1;
}

// OSC, DCS, SOS, PM and APC run to BEL or ESC \. A line break ends a runaway one too, so
// it cannot swallow the rest of the view.
std::size_t consumeControlString(std::string_view s, std::size_t start) {
  for (std::size_t i = start; i < s.size(); ++i) {
    if (s[i] == '\a') return i + 1;
    if (s[i] == '\n') return i;
    if (s[i] == ansi::kEsc && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
  }
  return s.size();
}

bool isCleanLinkTarget(std::string_view target) {
  if (target.size() > kMaxLinkTarget) return false;
  return std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// An OSC string without its introducer; "8;params;target" with its terminator sets the link
// (an empty target ends it). A string cut short by a line break changes nothing.
void applyOsc(std::string_view osc, std::string& link) {
  if (osc.ends_with("\x1b\\")) {
    osc.remove_suffix(2);
  } else if (osc.ends_with('\a')) {
    osc.remove_suffix(1);
  } else {
    return;
  }
  if (!osc.starts_with("8;")) return;
  const std::size_t paramsEnd = osc.find(';', 2);
  if (paramsEnd == std::string_view::npos) return;
  const std::string_view target = osc.substr(paramsEnd + 1);
  link = isCleanLinkTarget(target) ? std::string(target) : std::string();
}

// The end of the escape sequence that starts at s[pos] == ESC.
std::size_t consumeEscape(std::string_view s, std::size_t pos, CellStyle& style,
                          std::string& link) {
  std::size_t i = pos + 1;
  if (i >= s.size()) return i;
  char kind = s[i];
  if (kind == '[') return consumeCsi(s, i + 1, style);
  if (kind == ']') {
    const std::size_t end = consumeControlString(s, i + 1);
    applyOsc(s.substr(i + 1, end - i - 1), link);
    return end;
  }
  if (kind == 'P' || kind == 'X' || kind == '^' || kind == '_')
    return consumeControlString(s, i + 1);
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2f) ++i;
  if (i < s.size() && s[i] >= 0x30 && s[i] <= 0x7e) ++i;
  return i;
}

class FrameBuilder {
 public:
  FrameBuilder(int width, int height) : grid_(width, height) {}

  // A link ends with its line: what follows on the row (a border, another pane) is no part
  // of it.
  void newLine() {
    ++row_;
    col_ = 0;
    link.clear();
  }
  bool pastBottom() const { return row_ >= grid_.height(); }

  void put(std::string_view cluster, int cells) {
    if (col_ >= grid_.width()) return;
    if (col_ + cells > grid_.width()) {
      grid_.at(col_, row_) = Cell{" ", style, link};
      col_ = grid_.width();
      return;
    }
    grid_.at(col_, row_) = Cell{std::string(cluster), style, link};
    if (cells == 2) grid_.at(col_ + 1, row_) = Cell{"", style, link};
    col_ += cells;
  }

  Grid take() { return std::move(grid_); }

  CellStyle style;
  std::string link;

 private:
  Grid grid_;
  int row_ = 0;
  int col_ = 0;
};

}  // namespace

Grid::Grid(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

Grid parseFrame(std::string_view view, int width, int height) {
  FrameBuilder frame(width, height);
  std::size_t i = 0;
  while (i < view.size() && !frame.pastBottom()) {
    auto byte = static_cast<unsigned char>(view[i]);
    if (byte == '\n') {
      frame.newLine();
      ++i;
    } else if (byte == ansi::kEsc) {
      i = consumeEscape(view, i, frame.style, frame.link);
    } else if (isControlByte(byte)) {
      ++i;
    } else {
      std::size_t len = text::clusterLengthAt(view, i);
      std::string_view cluster = view.substr(i, len);
      i += len;
      text::Decoded first = text::decodeAt(cluster, 0);
      if (isC1(first.cp)) continue;
      if (first.cp == text::kReplacement && first.len == 1 && len == 1) {
        frame.put(text::encodeUtf8(text::kReplacement), 1);
        continue;
      }
      int cells = std::min(text::clusterWidth(cluster), 2);
      if (cells > 0) frame.put(cluster, cells);
    }
  }
  return frame.take();
}

}  // namespace plumo::tui
