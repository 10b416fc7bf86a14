/*
 * Decides whether a name occurs in a text as a whole word, ignoring letter case. Both strings are
 * decoded to code points and lowered one code point at a time. Each occurrence of the name is then
 * tested for word characters on either side, by Unicode general category.
 */
#include "app/chat/mention.hpp"

#include <string>

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

// Letters, marks, numbers and connector punctuation such as "_" count as word characters; spaces
// and all other punctuation separate words.
bool isWordChar(char32_t cp) {
  using text::ucd::Category;
  switch (text::ucd::category(cp)) {
    case Category::Lu:
    case Category::Ll:
    case Category::Lt:
    case Category::Lm:
    case Category::Lo:
    case Category::Mn:
    case Category::Mc:
    case Category::Me:
    case Category::Nd:
    case Category::Nl:
    case Category::No:
    case Category::Pc:
      return true;
    default:
      return false;
  }
}

// Lower-cased one code point at a time, so that positions in it are positions in the text.
std::u32string folded(std::string_view s) {
  std::u32string out = text::toCodePoints(s);
  for (char32_t& cp : out) cp = text::ucd::toLower(cp);
  return out;
}

}  // namespace

bool mentions(std::string_view text, std::string_view name) {
  const std::u32string needle = folded(name);
  // An empty needle would match at every position, so it is rejected before any search.
  if (needle.empty()) return false;
  const std::u32string haystack = folded(text);
  for (std::size_t at = haystack.find(needle); at != std::u32string::npos;
       at = haystack.find(needle, at + 1)) {
    const std::size_t end = at + needle.size();
    const bool startsWord = at == 0 || !isWordChar(haystack[at - 1]);
    const bool endsWord = end == haystack.size() || !isWordChar(haystack[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace plumo
