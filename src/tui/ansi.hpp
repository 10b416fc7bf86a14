#pragma once

#include <cstddef>
#include <string_view>

namespace plumo::tui::ansi {

// Styled text is walked in pieces: escape sequences, which take no cells and are never split,
// and grapheme clusters. This is the one place that knows how long a sequence is.

inline constexpr char kEsc = '\x1b';
// Ends an OSC, DCS or APC string (ST).
inline constexpr std::string_view kStringTerminator = "\x1b\\";
// Back to the terminal's default colours and attributes (SGR 0).
inline constexpr std::string_view kResetStyle = "\x1b[0m";

// Byte length of the escape sequence that starts at s[pos] (an ESC): a CSI up to its final
// byte; an OSC, DCS, SOS, PM or APC string up to BEL or ST; any other escape up to its final
// byte. A sequence never runs past a line break, so an unfinished one cannot swallow lines.
std::size_t sequenceLength(std::string_view s, std::size_t pos);

struct Piece {
  std::string_view bytes;
  int width;      // cells; 0 for sequences and control characters
  bool sequence;  // an escape sequence rather than a visible cluster
};

// The piece that starts at s[pos] (pos < s.size()).
Piece pieceAt(std::string_view s, std::size_t pos);

template <class Fn>
void forEachPiece(std::string_view s, Fn&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    Piece piece = pieceAt(s, i);
    fn(piece);
    i += piece.bytes.size();
  }
}

// Cells of one line of styled text.
int lineWidth(std::string_view line);

}  // namespace plumo::tui::ansi
