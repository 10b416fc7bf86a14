#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tui/position.hpp"

namespace plumo::tui {

// A value-type text style for terminal output. Every setter returns a changed copy, so
// constant styles can be derived from (`styleBorder.width(70).render(body)`).
//
// Drawing, from the inside out: the text (each line in the foreground and background
// colours, bold and italic); lines filled with blanks to a common width and aligned; the
// padding (blank cells with the style's background); the border in its border colour;
// the margins (blank unstyled cells).
//
// Width and height, when set, are those of the block inside the border and including the
// padding. Text wider than (width - horizontal padding) is word-wrapped to fit, a line
// shorter is filled out; a block lower than `height` gets blank lines below it.
// MaxWidth and maxHeight cut the finished block (margins and border included). Tabs become
// four blanks and CRLF a plain line break.
//
// Output: every line of text and every run of padding is wrapped in its own SGR sequence
// (bold, italic, foreground, background, in that order) and reset after itself; a style
// without attributes emits no sequences. Colours follow colorProfile(). Text may already
// hold styling sequences (nested styles); they take no cells and are kept as they are.
class Style {
 public:
  Style foreground(int color) const;  // palette index 0..255
  Style background(int color) const;
  Style bold(bool on = true) const;
  Style italic(bool on = true) const;

  Style padding(int all) const;
  Style padding(int vertical, int horizontal) const;
  Style padding(int top, int right, int bottom, int left) const;
  Style paddingTop(int n) const;
  Style paddingRight(int n) const;
  Style paddingBottom(int n) const;
  Style paddingLeft(int n) const;

  Style margin(int all) const;
  Style margin(int vertical, int horizontal) const;
  Style margin(int top, int right, int bottom, int left) const;
  Style marginTop(int n) const;
  Style marginRight(int n) const;
  Style marginBottom(int n) const;
  Style marginLeft(int n) const;

  // The rounded border on all four sides: "─" "│" "╭" "╮" "╰" "╯".
  Style roundedBorder() const;
  Style borderForeground(int color) const;

  Style width(int cells) const;
  Style height(int lines) const;
  Style maxWidth(int cells) const;
  Style maxHeight(int lines) const;
  // kLeft, kCenter, kRight (0..1): where the blanks that fill a line go.
  Style align(double horizontal) const;

  std::string render(std::string_view text) const;

  bool operator==(const Style&) const = default;

 private:
  struct Sides {
    int top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Sides&) const = default;
  };

  std::optional<int> fg_, bg_, borderFg_;
  bool bold_ = false, italic_ = false, border_ = false;
  Sides padding_, margin_;
  int width_ = 0, height_ = 0, maxWidth_ = 0, maxHeight_ = 0;
  double align_ = 0;

  friend class StyleRenderer;
};

}  // namespace plumo::tui
