/*
 * Matches a command key whether the terminal reports the Latin letter or the letter on the same
 * key of the Russian layout, using a fixed table from Latin key to lower-case Cyrillic letter.
 */
#include "app/command_keys.hpp"

#include <array>
#include <string>
#include <utility>

#include "text/case.hpp"

namespace plumo {

namespace {

constexpr std::array<std::pair<char, std::string_view>, 33> kRussianLayout = {{
    {'q', "й"}, {'w', "ц"},  {'e', "у"}, {'r', "к"}, {'t', "е"}, {'y', "н"}, {'u', "г"},
    {'i', "ш"}, {'o', "щ"},  {'p', "з"}, {'[', "х"}, {']', "ъ"}, {'a', "ф"}, {'s', "ы"},
    {'d', "в"}, {'f', "а"},  {'g', "п"}, {'h', "р"}, {'j', "о"}, {'k', "л"}, {'l', "д"},
    {';', "ж"}, {'\'', "э"}, {'z', "я"}, {'x', "ч"}, {'c', "с"}, {'v', "м"}, {'b', "и"},
    {'n', "т"}, {'m', "ь"},  {',', "б"}, {'.', "ю"}, {'`', "ё"},
}};

}  // namespace

std::string_view russianLayoutLetter(char latin) {
  for (const auto& [key, letter] : kRussianLayout) {
    if (key == latin) return letter;
  }
  // Keys missing from the table, such as digits, give an empty view, which isCommandKey treats as
  // no match.
  return {};
}

bool isCommandKey(std::string_view keyName, char latin) {
  // The Latin match is exact and case-sensitive, so 'K' does not match 'k' here.
  if (keyName.size() == 1 && keyName[0] == latin) return true;
  std::string_view russian = russianLayoutLetter(latin);
  // Only the Russian letter is lower-cased before comparing, so both its cases match.
  return !russian.empty() && text::toLower(keyName) == russian;
}

}  // namespace plumo
