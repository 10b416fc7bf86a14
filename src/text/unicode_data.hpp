#pragma once

#include <cstdint>

namespace plumo::text::ucd {

// The Unicode character data the text functions need. On Linux it is read from utf8proc; on
// Windows, where there is no utf8proc, from tables generated from the build host's utf8proc,
// so that both builds measure, cut and compare text the same way.

// General category, in utf8proc's order.
enum class Category : std::uint8_t {
  Cn,
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,
  Mn,
  Mc,
  Me,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,
  Sm,
  Sc,
  Sk,
  So,
  Zs,
  Zl,
  Zp,
  Cc,
  Cf,
  Cs,
  Co,
};

Category category(char32_t cp);

// Simple (one to one) case mappings; a code point without one maps to itself.
char32_t toLower(char32_t cp);
char32_t toUpper(char32_t cp);

// Terminal cells of the code point on its own: 0, 1 or 2.
int charWidth(char32_t cp);

// True when a grapheme cluster boundary lies between `prev` and `next`. `state` carries what
// the rules remember along a text (emoji sequences, regional indicator pairs); start each
// cluster scan with 0.
bool graphemeBreak(char32_t prev, char32_t next, std::int32_t& state);

}  // namespace plumo::text::ucd
