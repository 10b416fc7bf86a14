/*
 * Checks the text helpers against small input tables: repairing invalid UTF-8, counting and
 * cutting by code point, lower-casing and case folding, trimming, quoting for log lines,
 * sanitizing, terminal cell width, fitting to a cell count and JSON string escaping. Table-driven
 * tests stream the input on failure so the failing row is named.
 */
#include <gtest/gtest.h>

#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/sanitize.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"

namespace plumo::text {
namespace {

// Each bad byte gets its own U+FFFD rather than one per broken sequence, so the three-byte
// surrogate encoding becomes three replacements.
TEST(Utf8, InvalidSequencesBecomeReplacementOneBytePerError) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"abc", "abc"},
      {"при\xffвет", "при\uFFFDвет"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE2\x82", "\uFFFD\uFFFD"},                      // truncated
      {"😀", "😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

TEST(Utf8, CountsAndCutsByCodePoints) {
  EXPECT_EQ(codePointCount("Привет"), 6u);
  EXPECT_EQ(firstCodePoints("Привет", 3), "При");
  // Asking for more code points than the string holds returns it unchanged rather than failing.
  EXPECT_EQ(firstCodePoints("ab", 5), "ab");
  EXPECT_EQ(fromCodePoints(toCodePoints("ж😀x")), "ж😀x");
}

TEST(Case, LowerAndFoldCoverCyrillic) {
  EXPECT_EQ(toLower("ВаСя Bob"), "вася bob");
  EXPECT_EQ(toLower("ЁЛКА"), "ёлка");
  EXPECT_TRUE(equalFold("Комната", "КОМНАТА"));
  EXPECT_TRUE(equalFold("\u212A", "k"));  // Kelvin sign folds with k
  EXPECT_FALSE(equalFold("room", "rooms"));
  // Folding is not transliteration: ё and е stay distinct.
  EXPECT_FALSE(equalFold("ё", "е"));
}

TEST(Trim, RemovesUnicodeSpaceAtBothEnds) {
  EXPECT_EQ(trimSpace("  \t привет \n"), "привет");
  // Unicode space characters beyond ASCII whitespace are trimmed as well, while the inner space of
  // "a b" is kept.
  EXPECT_EQ(trimSpace("\u00A0\u3000a b\u2003"), "a b");
  // Input made only of space trims to the empty string.
  EXPECT_EQ(trimSpace(" \n "), "");
}

TEST(Quote, EscapesLikeLogLinesNeed) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"room_msg", "\"room_msg\""},   {"Привет", "\"Привет\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"\n\t\x1b", "\"\\n\\t\\x1b\""},
      {"\x7f", "\"\\x7f\""},          {"\u00a0", "\"\\u00a0\""},
      {"\xff", "\"\\xff\""},          {"\U000E0001", "\"\\U000e0001\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
}

TEST(Sanitize, DropsNulKeepsControlsRepairsUtf8) {
  // The length constructor is needed to embed the NUL; a bare literal would end at it.
  EXPECT_EQ(sanitize(std::string("a\0b\n\tc", 6)), "ab\n\tc");
  EXPECT_EQ(sanitize(std::string("\0", 1)), "");
  EXPECT_EQ(sanitize("x\xfe"), "x\uFFFD");
}

// Wide CJK and emoji take two cells, and a base with a combining mark, a VS16 pair, a ZWJ sequence
// and a flag pair each count as one cluster.
TEST(Width, CountsGraphemeClusters) {
  struct Case {
    std::string in;
    int width;
  } cases[] = {
      {"plumo", 5},
      {"Привет", 6},
      {"日本", 4},
      {"e\u0301", 1},  // combining accent
      {"😀", 2},
      {"\u2764\uFE0F", 2},          // heart with VS16
      {"👨\u200D👩\u200D👧", 2},       // ZWJ family
      {"\U0001F1F7\U0001F1FA", 2},  // flag
      {"╭─╮", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(displayWidth(c.in), c.width) << c.in;
}

TEST(Width, FitWidthShortensWithAnEllipsisWithinTheCells) {
  struct Case {
    std::string in;
    int cells;
    std::string out;
  } cases[] = {
      {"chess", 5, "chess"},  // fits exactly: left whole
      {"chess", 4, "che…"},  {"Шахматы", 3, "Ша…"},
      {"日本語", 4, "日…"},  // a wide character that would cross the edge is left out
      {"étude", 2, "é…"},    // a combining accent stays with its letter
      {"abc", 1, "…"},
  };
  // Besides matching the text, every result must fit within the requested cells.
  for (const auto& c : cases) {
    const std::string out = fitWidth(c.in, c.cells);
    EXPECT_EQ(out, c.out) << c.in << " in " << c.cells;
    // The bound holds even for the ellipsis-only result when just one cell is given.
    EXPECT_LE(displayWidth(out), c.cells) << c.in;
  }
}

}  // namespace
}  // namespace plumo::text

#include "text/json_escape.hpp"

namespace plumo::text {
namespace {

TEST(JsonEscape, WritesWireEscapes) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"hi", R"("hi")"},
      {"Привет", "\"Привет\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"<a&b>", R"("\u003ca\u0026b\u003e")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"x\xffy", "\"x\uFFFDy\""},
      {"😀", "\"😀\""},
  };
  for (const auto& c : cases) {
    // appendJsonString appends, so each case starts from an empty string to see only its own
    // output.
    std::string out;
    appendJsonString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

}  // namespace
}  // namespace plumo::text
