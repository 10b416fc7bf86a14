#include "text/case.hpp"

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo::text {

namespace {

char32_t lower(char32_t cp) {
  return ucd::toLower(cp);
}

// Upper then lower maps every member of a case orbit (k, K, Kelvin sign) to one value.
char32_t fold(char32_t cp) {
  return lower(ucd::toUpper(cp));
}

}  // namespace

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  forEachCodePoint(s, [&](char32_t cp, std::size_t, std::size_t) { appendUtf8(out, lower(cp)); });
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    Decoded x = decodeAt(a, i), y = decodeAt(b, j);
    if (x.cp != y.cp && fold(x.cp) != fold(y.cp)) return false;
    i += x.len, j += y.len;
  }
  return i == a.size() && j == b.size();
}

}  // namespace plumo::text
