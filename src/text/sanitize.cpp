/*
 * Re-encodes every decoded code point except NUL, so each invalid byte comes out as U+FFFD.
 */
#include "text/sanitize.hpp"

#include "text/utf8.hpp"

namespace plumo::text {

std::string sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  forEachCodePoint(s, [&](char32_t cp, std::size_t, std::size_t) {
    if (cp != 0) appendUtf8(out, cp);
  });
  return out;
}

}  // namespace plumo::text
