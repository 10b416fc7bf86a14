/*
 * Tests the Renderer, which turns a view string into the bytes that update a terminal from its
 * previous frame. Most tests compare those bytes exactly, wrapped in the frame() open and close
 * sequences. The replay test instead feeds them into ScreenModel, a minimal terminal that applies
 * cursor moves, erases, SGR and link state to a Grid, and compares the result with parseFrame of
 * the view. ScreenModel fails on any byte that would scroll, wrap or act as a control, so both the
 * cells and the absence of stray effects are checked. A renderer must be sized with resize()
 * before it draws anything.
 */
#include "tui/renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/width.hpp"
#include "tui/frame.hpp"

namespace plumo::tui {
namespace {

// Every non-empty output starts and ends with these; kOpen turns autowrap off, which ScreenModel
// requires before any text, and kClose turns it back on.
constexpr std::string_view kOpen = "\x1b[?2026h\x1b[?7l";
constexpr std::string_view kClose = "\x1b[?7h\x1b[?2026l";
// Written before a full repaint: reset the style, move home and erase the whole screen.
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

std::string frame(std::string_view body) {
  return std::string(kOpen) + std::string(body) + std::string(kClose);
}

// Just enough of a terminal to replay what the renderer writes: cursor positioning, erase,
// SGR, autowrap and text. It fails the test on anything that would scroll or wrap.
class ScreenModel {
 public:
  ScreenModel(int width, int height) : screen_(width, height) {}

  // Consumes bytes in three forms. A link sequence up to its string terminator sets the link for
  // the cells that follow, and an empty target closes it. A CSI sequence is scanned up to a final
  // byte in 0x40 to 0x7e. Anything else must be one grapheme cluster of printable text. ASSERT
  // returns only from feed, so callers must check HasFatalFailure.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes.substr(i).starts_with("\x1b]8;;")) {
        std::size_t end = bytes.find("\x1b\\", i);
        ASSERT_NE(end, std::string_view::npos) << "a link without its terminator";
        link_ = std::string(bytes.substr(i + 5, end - i - 5));
        i = end + 2;
      } else if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences and links are expected";
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else {
        ASSERT_GE(static_cast<unsigned char>(bytes[i]), 0x20) << "control byte written";
        std::size_t len = text::clusterLengthAt(bytes, i);
        put(bytes.substr(i, len));
        i += len;
      }
    }
  }

  const Grid& screen() const { return screen_; }
  const std::string& openLink() const { return link_; }

 private:
  // Missing parameters take the default, e.g. an empty H sequence means row 1, column 1.
  static int number(std::string_view s, int fallback) {
    if (s.empty()) return fallback;
    return std::stoi(std::string(s));
  }

  // Handles only what the renderer emits: 1-based cursor position converted to 0-based, cursor
  // forward, full erase, erase to end of line (which must run with the default style so the blank
  // cells match), SGR and the autowrap mode. SGR parameters accumulate since the last reset and
  // are parsed by feeding them with one letter to parseFrame, so the model's style matches how
  // views are parsed.
  void csi(std::string_view params, char final) {
    if (final == 'H') {
      auto semi = params.find(';');
      row_ = number(params.substr(0, semi), 1) - 1;
      col_ = semi == std::string_view::npos ? 0 : number(params.substr(semi + 1), 1) - 1;
      ASSERT_TRUE(row_ < screen_.height() && col_ < screen_.width()) << "cursor off screen";
      atRightEdge_ = false;
    } else if (final == 'C') {
      col_ += number(params, 1);
      ASSERT_LT(col_, screen_.width());
      atRightEdge_ = false;
    } else if (final == 'J') {
      ASSERT_EQ(params, "2");
      screen_ = Grid(screen_.width(), screen_.height());
    } else if (final == 'K') {
      ASSERT_TRUE(style_.isDefault());
      for (int c = col_; c < screen_.width(); ++c) screen_.at(c, row_) = Cell{};
    } else if (final == 'm') {
      sgr_ = params == "0" ? "" : sgr_ + "\x1b[" + std::string(params) + "m";
      style_ = parseFrame(sgr_ + "x", 1, 1).at(0, 0).style;
    } else if (params == "?7") {
      autowrap_ = final == 'h';
    }
  }

  // A wide cluster also fills the cell to its right with an empty cell of the same style and link,
  // the form parseFrame produces. Reaching the last column leaves the cursor there with
  // atRightEdge_ set, so on a 6-wide screen a write after column 5 fails instead of wrapping.
  void put(std::string_view cluster) {
    int cells = text::clusterWidth(cluster);
    ASSERT_FALSE(autowrap_) << "text written with autowrap on";
    ASSERT_FALSE(atRightEdge_) << "text written past the last column";
    ASSERT_LE(col_ + cells, screen_.width());
    screen_.at(col_, row_) = Cell{std::string(cluster), style_, link_};
    if (cells == 2) screen_.at(col_ + 1, row_) = Cell{"", style_, link_};
    col_ += cells;
    if (col_ == screen_.width()) {
      col_ = screen_.width() - 1;
      atRightEdge_ = true;
    }
  }

  Grid screen_;
  int row_ = 0;
  int col_ = 0;
  bool autowrap_ = true;
  bool atRightEdge_ = false;
  std::string sgr_;
  CellStyle style_;
  std::string link_;
};

// Every frame of a sequence, replayed on the model, must leave exactly the parsed frame on
// screen, whatever was there before.
TEST(Renderer, ReplayedFramesLeaveExactlyTheNewFrameOnScreen) {
  // Each view differs from the one before in another way: a single cell, everything to empty,
  // shifting wide clusters, styles, rows that reach the bottom-right cell, blank lines, and links
  // that start, end or change target.
  const std::vector<std::string> views = {
      "hello\nworld\n!",
      "hello\nwOrld\n!",
      "",
      "世界xy\na世界b\n\x1b[31mred\x1b[0m plain",
      "a世界\n世界xy\n\x1b[1;31mred\x1b[22m plain",
      "abcdefghij\nabcdefghij\nabcdefghij",  // past the edge, into the bottom-right cell
      "\x1b[44m      \n\x1b[38;5;200m  x\n",
      "a\n\nb",
      "xxxxxx\nx    x\nxxxxxx",
      "x\x1b[1m x\x1b[0m  x",
      "\x1b]8;;http://a\x1b\\ab\x1b]8;;\x1b\\cdef\nx\x1b]8;;http://b\x1b\\yz",
      "\x1b]8;;http://a\x1b\\aB\x1b]8;;http://c\x1b\\cdef\nxyz",
  };
  Renderer renderer;
  renderer.resize(6, 3);
  ScreenModel model(6, 3);
  for (const auto& view : views) {
    SCOPED_TRACE(view);
    model.feed(renderer.render(view));
    // A failed ASSERT inside feed leaves only feed; stopping here keeps later frames from
    // replaying onto a broken model.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(model.screen(), parseFrame(view, 6, 3));
    EXPECT_EQ(model.openLink(), "") << "a frame leaves no link open";
  }
}

// A link is opened before its first cell, closed after its last, and opened again for cells
// written after a cursor move.
TEST(Renderer, HyperlinkBytes) {
  // The empty first render sets the baseline. In the second view only h becomes H, so the renderer
  // moves to column 8, reopens the link for that one cell and closes it. In the third view cells b
  // to H differ only by their link, so they are all rewritten.
  Renderer renderer;
  renderer.resize(20, 1);
  renderer.render("");
  EXPECT_EQ(renderer.render("a\x1b]8;;http://x\x1b\\bcdefgh\x1b]8;;\x1b\\i"),
            frame("\x1b[1;1Ha\x1b]8;;http://x\x1b\\bcdefgh\x1b]8;;\x1b\\i"));
  EXPECT_EQ(renderer.render("a\x1b]8;;http://x\x1b\\bcdefgH\x1b]8;;\x1b\\i"),
            frame("\x1b[1;8H\x1b]8;;http://x\x1b\\H\x1b]8;;\x1b\\"));
  EXPECT_EQ(renderer.render("abcdefgHi"), frame("\x1b[1;2HbcdefgH"))
      << "the same text without the link is a change";
}

// An unchanged frame writes not even the open and close sequences.
TEST(Renderer, UnchangedFrameWritesNothing) {
  Renderer renderer;
  renderer.resize(10, 3);
  EXPECT_FALSE(renderer.render("a\x1b[31mb\x1b[0m\nc").empty());
  EXPECT_EQ(renderer.render("a\x1b[31mb\x1b[0m\nc"), "");
  // Different bytes, same cells.
  EXPECT_EQ(renderer.render("a\x1b[31mb\n\x1b[0mc\x1b[2J   "), "");
}

TEST(Renderer, FirstFrameClearsAndDrawsEverything) {
  Renderer renderer;
  renderer.resize(3, 2);
  EXPECT_EQ(renderer.render("ab\nc"), frame(std::string(kClear) + "\x1b[1;1Hab\x1b[2;1Hc"));
}

// Only row 2, column 2 differs, so the output is one cursor move and one character.
TEST(Renderer, OneChangedCellIsOneShortWrite) {
  Renderer renderer;
  renderer.resize(20, 5);
  renderer.render("aaaa\nbbbb\ncccc");
  EXPECT_EQ(renderer.render("aaaa\nbXbb\ncccc"), frame("\x1b[2;2HX"));
}

// Columns 2 and 4 are joined by rewriting the unchanged c between them, which is shorter than a
// second cursor move. From column 1 to column 20 a relative move of 18 columns is used instead.
TEST(Renderer, NearbyChangesShareOneRunAndDistantOnesMoveTheCursor) {
  Renderer renderer;
  renderer.resize(20, 1);
  renderer.render("abcdefghijklmnopqrst");
  EXPECT_EQ(renderer.render("Xbcdefghijklmnopqrst"), frame("\x1b[1;1HX"));
  EXPECT_EQ(renderer.render("XYcXefghijklmnopqrst"), frame("\x1b[1;2HYcX"));
  EXPECT_EQ(renderer.render("XYcXefghijklmnopqrsZ"), frame("\x1b[1;20HZ"));
  EXPECT_EQ(renderer.render("AYcXefghijklmnopqrsB"), frame("\x1b[1;1HA\x1b[18CB"));
}

// When the new line ends early, the leftover cells from column 3 are erased with one
// erase-to-end-of-line rather than written as blanks.
TEST(Renderer, ShorterLineIsErasedToTheRight) {
  Renderer renderer;
  renderer.resize(20, 1);
  renderer.render("abcdefghijklmnop");
  EXPECT_EQ(renderer.render("ab"), frame("\x1b[1;3H\x1b[K"));
}

// invalidate(), repaint() and a size change each force the clear and a full redraw, even when the
// view is the same.
TEST(Renderer, ResizeAndInvalidateRepaintEverything) {
  Renderer renderer;
  renderer.resize(3, 1);
  renderer.render("ab");
  renderer.invalidate();
  EXPECT_EQ(renderer.render("ab"), frame(std::string(kClear) + "\x1b[1;1Hab"));
  EXPECT_EQ(renderer.repaint(), frame(std::string(kClear) + "\x1b[1;1Hab"));
  renderer.resize(4, 1);
  EXPECT_EQ(renderer.render("ab"), frame(std::string(kClear) + "\x1b[1;1Hab"));
}

// Each case gives a view and the exact SGR and text bytes expected for it.
struct SgrCase {
  const char* name;
  std::string view;
  std::string body;  // after the cursor move to the first cell
};

class RendererSgr : public ::testing::TestWithParam<SgrCase> {};

// Starting from an empty 3-wide line, each view must produce the minimal style transitions its
// case names, ending with a reset so no style outlives the frame.
TEST_P(RendererSgr, ChangesOnlyWhatDiffers) {
  Renderer renderer;
  renderer.resize(3, 1);
  renderer.render("");
  EXPECT_EQ(renderer.render(GetParam().view), frame("\x1b[1;1H" + GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererSgr,
    ::testing::Values(SgrCase{"SameStyleIsSetOnce", "\x1b[31mAB", "\x1b[31mAB\x1b[0m"},
                      SgrCase{"BackToDefaultIsAReset", "\x1b[1mA\x1b[0mB", "\x1b[1mA\x1b[0mB"},
                      SgrCase{"AddingAnAttribute", "\x1b[1mA\x1b[3mB", "\x1b[1mA\x1b[3mB\x1b[0m"},
                      SgrCase{"DroppingBoldKeepsTheColour", "\x1b[1;31mA\x1b[22mB",
                              "\x1b[1;31mA\x1b[22mB\x1b[0m"},
                      SgrCase{"ResetIsUsedWhenShorter", "\x1b[1;3;31mA\x1b[22;23;32mB",
                              "\x1b[1;3;31mA\x1b[0;32mB\x1b[0m"},
                      SgrCase{"ColourForms", "\x1b[34;43mA\x1b[91;104mB\x1b[38;5;200;48;5;17mC",
                              "\x1b[34;43mA\x1b[91;104mB\x1b[38;5;200;48;5;17mC\x1b[0m"},
                      SgrCase{"BackToDefaultColour", "\x1b[1;31mA\x1b[39mB",
                              "\x1b[1;31mA\x1b[39mB\x1b[0m"}),
    [](const auto& info) { return std::string(info.param.name); });

// The view mixes text with escape sequences, control bytes and a lone C1 byte. No byte below 0x20
// other than ESC may reach the output, and the replay must show only the plain letters.
TEST(Renderer, HostileViewWritesNoControlBytes) {
  Renderer renderer;
  renderer.resize(20, 2);
  std::string bytes = renderer.render(
      "a\x1b]0;title\a\x1b[2J\x1b[5A\rb\u009bc\n\x1b"
      "c\x1bPq#\x1b\\d");
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || byte == 0x1b) << "control byte " << int{byte};
  }
  ScreenModel model(20, 2);
  model.feed(bytes);
  EXPECT_EQ(model.screen(), parseFrame("abc\nd", 20, 2));
}

// Without a resize() the renderer has no size and writes nothing.
TEST(Renderer, NothingIsDrawnBeforeTheSizeIsKnown) {
  Renderer renderer;
  EXPECT_EQ(renderer.render("abc"), "");
}

}  // namespace
}  // namespace plumo::tui
