/*
 * Classifies white space and trims it from both ends by decoding forward. The end of the trimmed
 * text is the end of the last non-space code point seen.
 */
#include "text/trim.hpp"

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo::text {

bool isSpace(char32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      break;
  }
  // Every white space code point below U+0100 is listed above, so those skip the category lookup.
  if (cp < 0x100) return false;
  using ucd::Category;
  Category cat = ucd::category(cp);
  return cat == Category::Zs || cat == Category::Zl || cat == Category::Zp;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    Decoded d = decodeAt(s, begin);
    if (!isSpace(d.cp)) break;
    begin += d.len;
  }
  // Starting end at begin makes a text of only white space yield an empty view.
  std::size_t end = begin;
  for (std::size_t i = begin; i < s.size();) {
    Decoded d = decodeAt(s, i);
    i += d.len;
    if (!isSpace(d.cp)) end = i;
  }
  return s.substr(begin, end - begin);
}

}  // namespace plumo::text
