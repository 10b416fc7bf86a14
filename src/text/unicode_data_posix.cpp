/*
 * Implements the character data functions as direct calls into utf8proc, converting between
 * char32_t and utf8proc_int32_t.
 */
#include <utf8proc.h>

#include "text/unicode_data.hpp"

namespace plumo::text::ucd {

// category() casts utf8proc's value straight to the enum, so these checks tie the enum order to
// utf8proc's at two points.
static_assert(static_cast<int>(Category::Co) == UTF8PROC_CATEGORY_CO);
static_assert(static_cast<int>(Category::Zs) == UTF8PROC_CATEGORY_ZS);

Category category(char32_t cp) {
  return static_cast<Category>(utf8proc_category(static_cast<utf8proc_int32_t>(cp)));
}

char32_t toLower(char32_t cp) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

char32_t toUpper(char32_t cp) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

int charWidth(char32_t cp) {
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

// utf8proc updates `state` in place, carrying what the break rules remember into the next call.
bool graphemeBreak(char32_t prev, char32_t next, std::int32_t& state) {
  return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                          static_cast<utf8proc_int32_t>(next), &state);
}

}  // namespace plumo::text::ucd
