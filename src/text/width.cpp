/*
 * Measures text in terminal cells by grapheme cluster. clusterLengthAt applies the break rules
 * from a fresh state. clusterWidth takes the width of the first code point that has one and widens
 * emoji and flag pairs. displayWidth and fitWidth sum or cut whole clusters.
 */
#include "text/width.hpp"

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo::text {

namespace {

constexpr char32_t kVS16 = 0xFE0F;
constexpr char32_t kZWJ = 0x200D;

bool isRegionalIndicator(char32_t cp) {
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

int charWidth(char32_t cp) {
  return ucd::charWidth(cp);
}

}  // namespace

std::size_t clusterLengthAt(std::string_view s, std::size_t pos) {
  Decoded first = decodeAt(s, pos);
  std::size_t i = pos + first.len;
  // Each cluster starts from state 0, as graphemeBreak requires, and the state is carried only
  // within this one cluster.
  std::int32_t state = 0;
  char32_t prev = first.cp;
  while (i < s.size()) {
    Decoded d = decodeAt(s, i);
    // A line break always stands alone, and an invalid byte never joins a cluster.
    if (prev == '\n' || d.cp == '\n' || (d.cp == kReplacement && d.len == 1)) break;
    if (ucd::graphemeBreak(prev, d.cp, state)) break;
    prev = d.cp;
    i += d.len;
  }
  return i - pos;
}

int clusterWidth(std::string_view cluster) {
  if (cluster.empty()) return 0;
  Decoded first = decodeAt(cluster, 0);
  int width = charWidth(first.cp);
  bool wideEmoji = false;
  std::size_t count = 0;
  bool allRegional = true;
  forEachCodePoint(cluster, [&](char32_t cp, std::size_t, std::size_t) {
    ++count;
    if (cp == kVS16 || cp == kZWJ) wideEmoji = true;
    if (!isRegionalIndicator(cp)) allRegional = false;
    // A cluster led by a zero-width code point, such as a lone combining mark, takes the width of
    // the first code point that has one.
    if (width == 0) width = charWidth(cp);
  });
  // VS16 or ZWJ widens a one-cell cluster to two; a cluster already two cells wide stays at two.
  if (wideEmoji && width == 1) width = 2;
  // Exactly two regional indicators form a flag, which takes two cells.
  if (allRegional && count == 2) width = 2;
  return width;
}

int displayWidth(std::string_view s) {
  int total = 0;
  forEachCluster(s, [&](std::string_view c) { total += clusterWidth(c); });
  return total;
}

std::string fitWidth(std::string_view s, int cells) {
  if (displayWidth(s) <= cells) return std::string(s);
  constexpr std::string_view kEllipsis = "…";
  std::string out;
  int used = 0;
  bool full = false;
  forEachCluster(s, [&](std::string_view c) {
    const int w = clusterWidth(c);
    // One cell is kept for the ellipsis. Once a cluster does not fit, every later one is dropped
    // too, so the result is a prefix. With 5 cells, "abcdefg" becomes "abcd…".
    if (full || used + w > cells - 1) {
      full = true;
      return;
    }
    used += w;
    out += c;
  });
  // With zero or fewer cells no cluster fits and no ellipsis is added, so the result is empty.
  if (cells > 0) out += kEllipsis;
  return out;
}

}  // namespace plumo::text
