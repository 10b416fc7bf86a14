/*
 * Splits terminal output into pieces: each piece is either an escape sequence of zero width or one
 * grapheme cluster with its cell width. lineWidth sums these widths, so styling is not counted.
 * sequenceLength picks the end rule from the byte after ESC: CSI, a string command ended by BEL or
 * ESC \, or a plain escape of intermediates and a final byte.
 */
#include "tui/ansi.hpp"

#include "text/width.hpp"

namespace plumo::tui::ansi {

namespace {

bool isCsiFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7e;
}
bool isCsiBody(unsigned char c) {
  return c >= 0x20 && c <= 0x3f;
}
bool isIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2f;
}
bool isEscFinal(unsigned char c) {
  return c >= 0x30 && c <= 0x7e;
}
bool opensString(char c) {
  return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

std::size_t csiEnd(std::string_view s, std::size_t i) {
  for (; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (isCsiFinal(c)) return i + 1;
    if (!isCsiBody(c)) return i;  // broken off: what follows is text again
  }
  // Running off the end takes the rest of the text into the sequence.
  return i;
}

std::size_t stringEnd(std::string_view s, std::size_t i) {
  for (; i < s.size(); ++i) {
    if (s[i] == '\a') return i + 1;
    // A newline ends an unterminated string without being consumed, so a missing terminator cannot
    // swallow later lines.
    if (s[i] == '\n') return i;
    if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
  }
  return i;
}

std::size_t escEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && isIntermediate(static_cast<unsigned char>(s[i]))) ++i;
  // Without a final byte the sequence ends after ESC and its intermediates.
  if (i < s.size() && isEscFinal(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// U+0400..U+047F: Cyrillic letters, none of them combining.
bool isBasicCyrillicLead(unsigned char c) {
  return c == 0xd0 || c == 0xd1;
}

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Whether the code point at s[pos] is sure to start a new cluster.
bool cannotExtend(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return true;
  auto c = static_cast<unsigned char>(s[pos]);
  // An ASCII byte, a D0 or D1 lead, or the end of text is taken to begin a new cluster.
  return c < 0x80 || isBasicCyrillicLead(c);
}

}  // namespace

std::size_t sequenceLength(std::string_view s, std::size_t pos) {
  std::size_t next = pos + 1;
  // A lone ESC at the end of the text is a piece of one byte.
  if (next >= s.size()) return 1;
  std::size_t end;
  if (s[next] == '[') {
    end = csiEnd(s, next + 1);
  } else if (opensString(s[next])) {
    end = stringEnd(s, next + 1);
  } else {
    end = escEnd(s, next);
  }
  return end - pos;
}

Piece pieceAt(std::string_view s, std::size_t pos) {
  auto c = static_cast<unsigned char>(s[pos]);
  // ESC always begins a zero-width piece.
  if (c == static_cast<unsigned char>(kEsc))
    return {s.substr(pos, sequenceLength(s, pos)), 0, true};
  // Fast paths for the common letters (ASCII, basic Cyrillic) when what follows cannot
  // join their cluster; everything else goes through the grapheme rules.
  if (c < 0x80 && cannotExtend(s, pos + 1)) {
    // Printable ASCII takes one cell; control bytes and DEL take none.
    return {s.substr(pos, 1), (c >= 0x20 && c < 0x7f) ? 1 : 0, false};
  }
  // A D0 or D1 lead and one continuation byte form a one-cell letter when what follows cannot join
  // it.
  if (isBasicCyrillicLead(c) && pos + 1 < s.size() && isContinuation(s[pos + 1]) &&
      cannotExtend(s, pos + 2)) {
    return {s.substr(pos, 2), 1, false};
  }
  // Everything else, invalid bytes and combining sequences included, is cut and measured by the
  // full grapheme rules.
  std::string_view cluster = s.substr(pos, text::clusterLengthAt(s, pos));
  return {cluster, text::clusterWidth(cluster), false};
}

int lineWidth(std::string_view line) {
  int width = 0;
  forEachPiece(line, [&](const Piece& piece) { width += piece.width; });
  return width;
}

}  // namespace plumo::tui::ansi
