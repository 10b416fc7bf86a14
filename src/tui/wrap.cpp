#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/ansi.hpp"
#include "tui/layout.hpp"

namespace plumo::tui {

namespace {

// Joins the words on both sides into one.
constexpr char32_t kNoBreakSpace = 0x00A0;

bool isBreakingSpace(std::string_view cluster) {
  auto first = static_cast<unsigned char>(cluster[0]);
  if (first < 0x80) return first != '\n' && text::isSpace(first);
  // The only two-byte blanks (U+0085, U+00A0) start with 0xC2; this skips the lookup for
  // Cyrillic and the other alphabets.
  if (first >= 0xc3 && first < 0xe0) return false;
  char32_t cp = text::decodeAt(cluster, 0).cp;
  return cp != kNoBreakSpace && text::isSpace(cp);
}

// Greedy wrapping state: the current output line, the blanks seen after its last word and
// the word being collected (styling sequences travel with the word they precede or follow).
class WordWrapper {
 public:
  WordWrapper(std::size_t size, int width) : width_(width) { out_.reserve(size + size / 8); }

  void add(const ansi::Piece& piece) {
    if (piece.sequence) {
      word_ += piece.bytes;
    } else if (piece.bytes == "\n") {
      endWord();
      keepSpaceIfItFits();
      out_ += '\n';
      lineWidth_ = 0;
    } else if (isBreakingSpace(piece.bytes)) {
      endWord();
      space_ += piece.bytes;
      // Tabs and other control blanks still take a cell here.
      spaceWidth_ += piece.width > 0 ? piece.width : 1;
    } else {
      word_ += piece.bytes;
      wordWidth_ += piece.width;
      if (piece.bytes == "-") endWord();
    }
  }

  std::string finish() {
    endWord();
    keepSpaceIfItFits();
    return std::move(out_);
  }

 private:
  void endWord() {
    if (word_.empty()) return;
    bool overflows = lineWidth_ + spaceWidth_ + wordWidth_ > width_;
    // A word that takes no cells never needs a new line.
    if (overflows && lineWidth_ > 0 && wordWidth_ > 0) {
      out_ += '\n';
      lineWidth_ = 0;
      dropSpace();
    } else if (overflows) {
      dropSpace();
    } else {
      appendSpace();
    }
    out_ += word_;
    lineWidth_ += wordWidth_;
    word_.clear();
    wordWidth_ = 0;
  }

  void keepSpaceIfItFits() {
    if (lineWidth_ + spaceWidth_ <= width_) appendSpace();
    dropSpace();
  }

  void appendSpace() {
    out_ += space_;
    lineWidth_ += spaceWidth_;
    dropSpace();
  }

  void dropSpace() {
    space_.clear();
    spaceWidth_ = 0;
  }

  int width_;
  std::string out_, space_, word_;
  int lineWidth_ = 0, spaceWidth_ = 0, wordWidth_ = 0;
};

}  // namespace

std::string wordWrap(std::string_view s, int width) {
  if (width <= 0) return std::string(s);
  WordWrapper wrapper(s.size(), width);
  ansi::forEachPiece(s, [&](const ansi::Piece& piece) { wrapper.add(piece); });
  return wrapper.finish();
}

std::string hardWrap(std::string_view s, int width) {
  if (width <= 0) return std::string(s);
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  int lineWidth = 0;
  ansi::forEachPiece(s, [&](const ansi::Piece& piece) {
    if (piece.bytes == "\n") {
      lineWidth = 0;
    } else if (piece.width > 0 && lineWidth > 0 && lineWidth + piece.width > width) {
      // A wide character that would straddle the edge moves whole to the next piece.
      out += '\n';
      lineWidth = 0;
    }
    out += piece.bytes;
    lineWidth += piece.width;
  });
  return out;
}

}  // namespace plumo::tui
