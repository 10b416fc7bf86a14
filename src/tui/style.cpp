/*
 * Each setter copies the style, changes one field and returns the copy, leaving the original
 * untouched. Sizes, paddings and margins below zero are clamped to zero, and the alignment is
 * clamped to 0..1.
 */
#include "tui/style.hpp"

#include <algorithm>

namespace plumo::tui {

namespace {

int nonNegative(int n) {
  return std::max(0, n);
}

}  // namespace

Style Style::foreground(int color) const {
  Style s = *this;
  s.fg_ = color;
  return s;
}

Style Style::background(int color) const {
  Style s = *this;
  s.bg_ = color;
  return s;
}

Style Style::bold(bool on) const {
  Style s = *this;
  s.bold_ = on;
  return s;
}

Style Style::italic(bool on) const {
  Style s = *this;
  s.italic_ = on;
  return s;
}

Style Style::padding(int all) const {
  return padding(all, all, all, all);
}

// Vertical sets top and bottom, horizontal sets right and left: padding(1, 2) gives top 1, right
// 2, bottom 1, left 2.
Style Style::padding(int vertical, int horizontal) const {
  return padding(vertical, horizontal, vertical, horizontal);
}

// Each side is clamped on its own, so padding(-1, 3, 0, 2) keeps 3 and 2 and sets top to 0.
Style Style::padding(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.padding_ = {nonNegative(top), nonNegative(right), nonNegative(bottom), nonNegative(left)};
  return s;
}

Style Style::paddingTop(int n) const {
  Style s = *this;
  s.padding_.top = nonNegative(n);
  return s;
}

Style Style::paddingRight(int n) const {
  Style s = *this;
  s.padding_.right = nonNegative(n);
  return s;
}

Style Style::paddingBottom(int n) const {
  Style s = *this;
  s.padding_.bottom = nonNegative(n);
  return s;
}

Style Style::paddingLeft(int n) const {
  Style s = *this;
  s.padding_.left = nonNegative(n);
  return s;
}

Style Style::margin(int all) const {
  return margin(all, all, all, all);
}

Style Style::margin(int vertical, int horizontal) const {
  return margin(vertical, horizontal, vertical, horizontal);
}

Style Style::margin(int top, int right, int bottom, int left) const {
  Style s = *this;
  s.margin_ = {nonNegative(top), nonNegative(right), nonNegative(bottom), nonNegative(left)};
  return s;
}

Style Style::marginTop(int n) const {
  Style s = *this;
  s.margin_.top = nonNegative(n);
  return s;
}

Style Style::marginRight(int n) const {
  Style s = *this;
  s.margin_.right = nonNegative(n);
  return s;
}

Style Style::marginBottom(int n) const {
  Style s = *this;
  s.margin_.bottom = nonNegative(n);
  return s;
}

Style Style::marginLeft(int n) const {
  Style s = *this;
  s.margin_.left = nonNegative(n);
  return s;
}

// Only a flag: the renderer draws the border, and it adds two columns and two rows.
Style Style::roundedBorder() const {
  Style s = *this;
  s.border_ = true;
  return s;
}

Style Style::borderForeground(int color) const {
  Style s = *this;
  s.borderFg_ = color;
  return s;
}

// Zero, which is also what a negative value becomes, leaves the width unset, since the renderer
// only wraps when it is above zero.
Style Style::width(int cells) const {
  Style s = *this;
  s.width_ = std::max(0, cells);
  return s;
}

Style Style::height(int lines) const {
  Style s = *this;
  s.height_ = std::max(0, lines);
  return s;
}

// Zero means no limit; applyLimits only cuts when a limit is above zero.
Style Style::maxWidth(int cells) const {
  Style s = *this;
  s.maxWidth_ = std::max(0, cells);
  return s;
}

Style Style::maxHeight(int lines) const {
  Style s = *this;
  s.maxHeight_ = std::max(0, lines);
  return s;
}

// Out-of-range values are clamped, so 1.5 becomes 1.0.
Style Style::align(double horizontal) const {
  Style s = *this;
  s.align_ = std::clamp(horizontal, 0.0, 1.0);
  return s;
}

}  // namespace plumo::tui
