// The Windows build's Unicode tables against the utf8proc they were generated from.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <map>
#include <random>
#include <vector>

#include "text/unicode_data.hpp"

namespace plumo::text::ucd {
namespace {

constexpr char32_t kLast = 0x10FFFF;

TEST(UnicodeTables, EveryCodePointHasUtf8procsProperties) {
  int mismatches = 0;
  for (char32_t cp = 0; cp <= kLast && mismatches < 10; ++cp) {
    const auto c = static_cast<utf8proc_int32_t>(cp);
    const bool same = static_cast<int>(category(cp)) == utf8proc_category(c) &&
                      toLower(cp) == static_cast<char32_t>(utf8proc_tolower(c)) &&
                      toUpper(cp) == static_cast<char32_t>(utf8proc_toupper(c)) &&
                      charWidth(cp) == utf8proc_charwidth(c);
    if (!same) {
      ADD_FAILURE() << std::hex << "U+" << unsigned(cp);
      ++mismatches;
    }
  }
}

// A long random text drawn evenly from every grapheme break class, so that emoji sequences,
// regional indicator runs and Hangul syllables all occur; both sides carry their state along.
TEST(UnicodeTables, GraphemeBreaksFollowUtf8procAlongARandomText) {
  std::map<int, std::vector<char32_t>> byClass;
  for (char32_t cp = 0; cp <= kLast; ++cp) {
    byClass[utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass].push_back(cp);
  }
  std::vector<const std::vector<char32_t>*> classes;
  for (const auto& [boundClass, members] : byClass) classes.push_back(&members);

  std::mt19937 random(20241215);
  auto pick = [&] {
    const auto& members = *classes[random() % classes.size()];
    return members[random() % members.size()];
  };
  std::int32_t ours = 0, theirs = 0;
  char32_t prev = pick();
  for (int i = 0; i < 300000; ++i) {
    const char32_t next = pick();
    const bool expected = utf8proc_grapheme_break_stateful(
        static_cast<utf8proc_int32_t>(prev), static_cast<utf8proc_int32_t>(next), &theirs);
    ASSERT_EQ(graphemeBreak(prev, next, ours), expected)
        << std::hex << "U+" << unsigned(prev) << " U+" << unsigned(next) << " at step " << i;
    ASSERT_EQ(ours, theirs);
    prev = next;
    if (random() % 8 == 0) ours = theirs = 0;  // a new scan starts now and then
  }
}

}  // namespace
}  // namespace plumo::text::ucd
