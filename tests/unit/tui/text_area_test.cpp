/*
 * Drives TextArea through key events, then checks its value, its cursor as a line and a code-point
 * column, its rendered rows and its blink timers. makeArea builds a focused area whose width
 * counts the two-cell prompt in addition to the text cells. type sends one event per code point.
 * screenRows strips the sequences from view() and splits it into rows. Cursor cases start from the
 * end of a value set with setValue, press named keys, then compare the cursor and the value. The
 * blink tests pass the event from each BlinkRequest back to blinkTick, which answers only the
 * newest one.
 */
#include "tui/widgets/text_area.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo::tui {
namespace {

// SGR 7, reverse video. Tests search for it just before a character to find the cell where the
// cursor is drawn.
constexpr std::string_view kCursorOn = "\x1b[7m";

// A named key has empty text and both flags false, so the area can act only on its name.
KeyEvent key(std::string name) {
  return KeyEvent{std::move(name), "", false, false};
}

// The name is the text in brackets and the last flag is set. The limit and cleaning tests rely on
// this form to insert the text in one step.
KeyEvent paste(std::string text) {
  return KeyEvent{"[" + text + "]", text, false, true};
}

// A focused area whose text is `textCells` wide after the two-cell prompt.
TextArea makeArea(int textCells = 20, int rows = 3, int limit = 0) {
  TextArea area;
  // The 2 extra cells hold the prompt, so textCells is exactly the room left for text on each row.
  area.setWidth(textCells + 2);
  area.setHeight(rows);
  // The default of 0 is used by tests that type freely, so 0 places no cap on the text.
  area.setCharLimit(limit);
  // Focus is needed because a blurred area ignores keys.
  area.focus();
  return area;
}

void type(TextArea& area, std::string_view text) {
  // Each code point goes in as its own event, with the same string as name and text. A base letter
  // and its combining mark therefore arrive one after the other, which the grapheme test depends
  // on.
  text::forEachCodePoint(text, [&](char32_t, std::size_t offset, std::size_t length) {
    std::string ch(text.substr(offset, length));
    area.update(KeyEvent{ch, ch, false, false});
  });
}

void press(TextArea& area, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) area.update(key(k));
}

std::vector<std::string> screenRows(const TextArea& area) {
  // The piece after the last newline is always added, even when empty, so every drawn row yields
  // one entry.
  std::string plain = stripAnsi(area.view());
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t nl; (nl = plain.find('\n', start)) != std::string::npos; start = nl + 1) {
    rows.push_back(plain.substr(start, nl - start));
  }
  rows.push_back(plain.substr(start));
  return rows;
}

// The line index in the value and the column counted in code points, as cursorRow and cursorColumn
// report them.
struct Cursor {
  int row;
  int column;
  bool operator==(const Cursor&) const = default;
};

Cursor cursorOf(const TextArea& area) {
  return {area.cursorRow(), area.cursorColumn()};
}

std::ostream& operator<<(std::ostream& os, const Cursor& c) {
  return os << "(" << c.row << ", " << c.column << ")";
}

// length() counts code points, newline included: 6 for "привет", 1 for the line break and 3 for
// "мир" make 10. Moving up from column 3 keeps column 3, so "!" goes in after "при".
TEST(TextArea, TypingAndEnterBuildAMultiLineValue) {
  TextArea area = makeArea();
  type(area, "привет");
  press(area, {"enter"});
  type(area, "мир");
  EXPECT_EQ(area.value(), "привет\nмир");
  EXPECT_EQ(area.lineCount(), 2);
  EXPECT_EQ(area.length(), 10);
  EXPECT_EQ(cursorOf(area), (Cursor{1, 3}));

  press(area, {"up"});
  type(area, "!");
  EXPECT_EQ(area.value(), "при!вет\nмир");
}

// A character sent with the alt flag set, and names the area does not bind, leave the value empty.
TEST(TextArea, AltCharactersAndUnknownKeysInsertNothing) {
  TextArea area = makeArea();
  area.update(KeyEvent{"alt+j", "j", true, false});
  press(area, {"f5", "ctrl+v"});
  EXPECT_EQ(area.value(), "");
}

// The limit counts code points and line breaks together. With a limit of 5, two of the seven
// letters are dropped. "аб" and three breaks reach 5, so the fourth break is refused. With a limit
// of 10, only 8 code points of the paste fit after "аб": "вгд\nеёжз".
TEST(TextArea, LimitCountsCodePointsAndLineBreaks) {
  TextArea area = makeArea(20, 3, 5);
  type(area, "абвгдеж");
  EXPECT_EQ(area.value(), "абвгд");

  area.reset();
  type(area, "аб");
  press(area, {"enter", "enter", "enter", "enter"});
  EXPECT_EQ(area.value(), "аб\n\n\n");

  TextArea pasted = makeArea(20, 3, 10);
  type(pasted, "аб");
  pasted.update(paste("вгд\nеёжзийк"));
  EXPECT_EQ(pasted.value(), "абвгд\nеёжз");
  EXPECT_EQ(pasted.length(), 10);
}

// Trace: CRLF and a lone CR become line breaks, NUL, ESC and DEL are dropped, and the tab turns
// into four blanks. The third line ends up as "cd    e[31mfg", and the cursor stays just after the
// pasted text. That gives column 2 + 4 + 1 + 4 + 2 = 13, before the ">".
TEST(TextArea, PastedTextIsCleanedAndInsertedWhole) {
  TextArea area = makeArea();
  type(area, "<>");
  press(area, {"left"});
  area.update(paste(std::string("a\r\nb\rc\0d\te\x1b[31mf\x7fg", 19)));
  EXPECT_EQ(area.value(), "<a\nb\ncd    e[31mfg>");
  EXPECT_EQ(cursorOf(area), (Cursor{2, 13}));
}

// setValue truncates to the limit of 8 and puts the cursor after the kept text. insertString drops
// the NUL the same way a paste does.
TEST(TextArea, InsertStringAndSetValue) {
  TextArea area = makeArea(20, 3, 8);
  area.setValue("/msg @bob ");
  EXPECT_EQ(area.value(), "/msg @bo");
  EXPECT_EQ(cursorOf(area), (Cursor{0, 8}));
  area.reset();
  area.insertString("a\nb");
  area.insertString(std::string("\0c", 2));
  EXPECT_EQ(area.value(), "a\nbc");
  EXPECT_EQ(cursorOf(area), (Cursor{1, 2}));
}

struct MoveCase {
  std::vector<std::string> keys;
  Cursor expected;
};

TEST(TextArea, HorizontalAndWordMoves) {
  // Each case starts at the end of the value, after "gamma".
  const std::string value = "alpha beta  \n  gamma";
  const std::vector<MoveCase> cases = {
      {{"left"}, {1, 6}},
      {{"ctrl+b", "ctrl+b"}, {1, 5}},
      {{"home"}, {1, 0}},
      {{"ctrl+a", "left"}, {0, 12}},
      {{"home", "ctrl+f", "end"}, {1, 7}},
      {{"ctrl+home"}, {0, 0}},
      {{"alt+<", "alt+>"}, {1, 7}},
      {{"ctrl+home", "right", "ctrl+e", "right"}, {1, 0}},
      {{"alt+left"}, {1, 2}},
      {{"alt+left", "alt+b"}, {0, 6}},
      {{"alt+left", "alt+left", "ctrl+left"}, {0, 0}},
      {{"alt+left", "alt+left", "ctrl+left", "ctrl+left"}, {0, 0}},
      {{"ctrl+home", "alt+right"}, {0, 5}},
      {{"ctrl+home", "alt+f", "alt+f"}, {0, 10}},
      {{"ctrl+home", "alt+f", "alt+f", "ctrl+right"}, {1, 7}},
      {{"alt+right"}, {1, 7}},
  };
  for (const MoveCase& c : cases) {
    TextArea area = makeArea();
    area.setValue(value);
    press(area, c.keys);
    EXPECT_EQ(cursorOf(area), c.expected) << ::testing::PrintToString(c.keys);
    // Moves must never edit, so the value is checked as well.
    EXPECT_EQ(area.value(), value);
  }
}

// From column 4, the first left moves to 3. The second jumps over "e" and its U+0301 together and
// lands on column 1.
TEST(TextArea, CursorMovesOverWholeGraphemeClusters) {
  TextArea area = makeArea();
  area.setValue("ae\u0301b");
  press(area, {"left", "left"});
  EXPECT_EQ(area.cursorColumn(), 1);
  type(area, "x");
  EXPECT_EQ(area.value(), "axe\u0301b");

  // A letter typed before a lone combining mark joins it; the cursor ends after the pair.
  area.setValue("\u0301b");
  press(area, {"home"});
  type(area, "e");
  EXPECT_EQ(area.value(), "e\u0301b");
  EXPECT_EQ(area.cursorColumn(), 2);
}

struct EditCase {
  std::string value;
  // The cursor starts at the end of the value, as setValue leaves it.
  std::vector<std::string> keys;  // from the end of the value
  std::string expected;
  Cursor cursor;
};

// Worked cases: ctrl+w removes the word before the cursor and the blanks after it. Backspace or
// alt+backspace at a line's start removes only the line break. alt+d at a line's end joins the
// next line. ctrl+k and ctrl+u stop at the current line's bounds, so "one" survives. Delete at the
// end of the value changes nothing.
TEST(TextArea, DeletionKeys) {
  const std::vector<EditCase> cases = {
      {"abc", {"backspace"}, "ab", {0, 2}},
      {"abc", {"ctrl+h", "ctrl+h"}, "a", {0, 1}},
      {"ab\ncd", {"home", "backspace"}, "abcd", {0, 2}},
      {"abc", {"backspace", "backspace", "backspace", "backspace"}, "", {0, 0}},
      {"abc", {"home", "delete"}, "bc", {0, 0}},
      {"ab\ncd", {"up", "ctrl+d"}, "abcd", {0, 2}},
      {"ab\ncd", {"delete"}, "ab\ncd", {1, 2}},
      {"ae\u0301x", {"left", "backspace"}, "ax", {0, 1}},
      {"foo bar  ", {"ctrl+w"}, "foo ", {0, 4}},
      {"foo bar", {"left", "alt+backspace"}, "foo r", {0, 4}},
      {"foo\n  bar", {"home", "alt+backspace"}, "foo  bar", {0, 3}},
      {"foo bar", {"home", "alt+d"}, " bar", {0, 0}},
      {"foo bar", {"home", "alt+right", "alt+delete"}, "foo", {0, 3}},
      {"foo\nbar", {"up", "alt+d"}, "foobar", {0, 3}},
      {"hello world", {"alt+left", "left", "ctrl+k"}, "hello", {0, 5}},
      {"hello world", {"alt+left", "ctrl+u"}, "world", {0, 0}},
      {"one\ntwo three", {"alt+left", "ctrl+u"}, "one\nthree", {1, 0}},
  };
  for (const EditCase& c : cases) {
    TextArea area = makeArea();
    area.setValue(c.value);
    press(area, c.keys);
    EXPECT_EQ(area.value(), c.expected) << c.value << " " << ::testing::PrintToString(c.keys);
    EXPECT_EQ(cursorOf(area), c.cursor) << c.value << " " << ::testing::PrintToString(c.keys);
  }
}

TEST(TextArea, LongLinesWrapAtBlanksAndLongWordsAreCut) {
  // 10 text cells, 4 rows. Blurring removes the cursor, so the rows show only the text.
  TextArea area = makeArea(10, 4);
  area.setValue("aaaa bbbb cccc dddd\nabcdefghijklmn");
  area.blur();
  // A wrap at a blank keeps the blank at the end of the upper row, so "aaaa bbbb " fills exactly
  // 10 cells. The word without blanks is cut at 10 cells.
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ aaaa bbbb ", "┃ cccc dddd ",
                                                        "┃ abcdefghij", "┃ klmn      "}));
}

TEST(TextArea, AFullLastRowLeavesARowForTheCursor) {
  TextArea area = makeArea(5, 3);
  // The 5 letters fill the row, so the cursor after them gets the second row, drawn as a
  // reverse-video blank.
  area.setValue("abcde");
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ abcde", "┃      ", "┃      "}));
  EXPECT_NE(area.view().find(std::string(kCursorOn) + " "), std::string::npos);
}

TEST(TextArea, VerticalMovesFollowWrappedRowsAndKeepTheColumn) {
  TextArea area = makeArea(10, 5);
  area.setValue("abcdefghijklmno\nxy\nabcdefgh");
  // Trace: "xy" is only 2 long, so the cursor stops at its end. The row "klmno" is shorter than 8
  // cells, so the cursor stops at its end, 15. On the first row, column 8 comes back. Up on the
  // top row goes to the very start.
  const std::vector<Cursor> upwards = {{1, 2}, {0, 15}, {0, 8}, {0, 0}};
  for (const Cursor& expected : upwards) {
    press(area, {"up"});
    EXPECT_EQ(cursorOf(area), expected);
  }
  // Three downs go (0, 10), (1, 0), (2, 0). A further down on the last row moves to the end of the
  // value.
  press(area, {"ctrl+n", "ctrl+n", "ctrl+n"});
  EXPECT_EQ(cursorOf(area), (Cursor{2, 0}));
  press(area, {"down"});
  EXPECT_EQ(cursorOf(area), (Cursor{2, 8}));
}

TEST(TextArea, UpIntoAShorterRowStopsBeforeTheWrapPoint) {
  TextArea area = makeArea(10, 3);
  // From (0, 12), up goes to the row "aa ". Column 3 would be the start of the next row, so the
  // cursor stops on 2.
  area.setValue("aa bbbbbbbbb");  // rows "aa " and "bbbbbbbbb"
  press(area, {"up"});
  EXPECT_EQ(cursorOf(area), (Cursor{0, 2}));  // on the blank that ends the first row
  type(area, "!");
  EXPECT_EQ(area.value(), "aa! bbbbbbbbb");
}

TEST(TextArea, ScrollsToKeepTheCursorRowVisible) {
  TextArea area = makeArea(5, 3);
  area.setValue("1\n2\n3\n4\n5");
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ 3    ", "┃ 4    ", "┃ 5    "}));
  press(area, {"up", "up"});
  EXPECT_EQ(screenRows(area)[0], "┃ 3    ");
  press(area, {"up"});
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ 2    ", "┃ 3    ", "┃ 4    "}));
  press(area, {"ctrl+home"});
  EXPECT_EQ(screenRows(area)[0], "┃ 1    ");
  // Four backspaces remove "5", a break, "4" and a break. The offset then drops, so the three
  // remaining lines fill the rows again.
  press(area, {"ctrl+end", "backspace", "backspace", "backspace", "backspace"});
  EXPECT_EQ(area.value(), "1\n2\n3");
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ 1    ", "┃ 2    ", "┃ 3    "}));
}

TEST(TextArea, EveryRowIsPromptAndTextFilledToTheWidth) {
  TextArea area = makeArea(8, 3);
  area.setValue("ab");
  std::string view = area.view();
  EXPECT_EQ(screenRows(area), (std::vector<std::string>{"┃ ab      ", "┃         ", "┃         "}));
  // Each row is 2 prompt cells plus 8 text cells, blanks included.
  for (const std::string& row : screenRows(area)) EXPECT_EQ(width(row), 10);
  EXPECT_NE(view.find(std::string(kCursorOn) + " "), std::string::npos);
}

TEST(TextArea, PlaceholderWhileEmptyWithTheCursorOnItsFirstCell) {
  TextArea area = makeArea(10, 3);
  area.setPlaceholder("Введите сообщение...");
  // The placeholder is cut to the 10 text cells.
  EXPECT_EQ(screenRows(area),
            (std::vector<std::string>{"┃ Введите со", "┃           ", "┃           "}));
  // The cursor is drawn on the placeholder's first cell rather than on a blank before it.
  EXPECT_NE(area.view().find(std::string(kCursorOn) + "В"), std::string::npos);

  // Blurring hides the cursor but keeps the placeholder.
  area.blur();
  EXPECT_EQ(area.view().find(kCursorOn), std::string::npos);
  EXPECT_EQ(screenRows(area)[0], "┃ Введите со");

  area.focus();
  type(area, "x");
  EXPECT_EQ(screenRows(area)[0], "┃ x         ");
}

TEST(TextArea, StylesFollowTheFocusState) {
  TextAreaStyles focused, blurred;
  // Each set of styles is rendered the same way the test renders here, so the exact bytes can be
  // searched for in the view.
  focused.text = Style().foreground(252);
  blurred.text = Style().foreground(240);
  TextArea area = makeArea(10, 2);
  area.setStyles(focused, blurred);
  area.setValue("one\ntwo");
  press(area, {"up"});  // the cursor leaves the second line's text whole
  EXPECT_NE(area.view().find(focused.text.render("two       ")), std::string::npos);
  area.blur();
  EXPECT_NE(area.view().find(blurred.text.render("two       ")), std::string::npos);
}

TEST(TextArea, BlinkTogglesOnlyForTheCurrentTag) {
  TextArea area = makeArea();
  TextArea other = makeArea();
  // Focusing returns the first timer: a 530 ms delay with an event tagged by this area's id. Ids
  // differ between areas, so the other area ignores this area's events.
  std::optional<BlinkRequest> first = area.focus();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->delay, std::chrono::milliseconds(530));
  EXPECT_EQ(first->event.id, area.id());
  EXPECT_NE(area.id(), other.id());
  EXPECT_TRUE(area.cursorShown());

  // Answering the current event flips the cursor and asks for the next timer. The old event is
  // then stale.
  std::optional<BlinkRequest> second = area.blinkTick(first->event);
  ASSERT_TRUE(second);
  EXPECT_FALSE(area.cursorShown());
  EXPECT_FALSE(area.blinkTick(first->event));  // already answered
  EXPECT_FALSE(area.cursorShown());

  // A key press shows the cursor and starts a new phase; the pending timer dies out.
  std::optional<BlinkRequest> afterKey = area.update(key("left"));
  ASSERT_TRUE(afterKey);
  EXPECT_TRUE(area.cursorShown());
  EXPECT_FALSE(area.blinkTick(second->event));
  EXPECT_TRUE(area.cursorShown());
  EXPECT_FALSE(other.blinkTick(afterKey->event));
  // Only the event from the newest request flips the cursor again.
  EXPECT_TRUE(area.blinkTick(afterKey->event));
  EXPECT_FALSE(area.cursorShown());
}

TEST(TextArea, BlurredAreaIgnoresKeysAndBlinksNoMore) {
  TextArea area = makeArea();
  std::optional<BlinkRequest> pending = area.focus();
  area.blur();
  // Blurring makes every pending event stale, and startBlink returns nothing while the area is
  // blurred.
  EXPECT_FALSE(area.blinkTick(pending->event));
  EXPECT_FALSE(area.update(KeyEvent{"a", "a", false, false}));
  EXPECT_EQ(area.value(), "");
  EXPECT_FALSE(area.startBlink());
  EXPECT_FALSE(area.cursorShown());

  // Focusing again starts a fresh phase; the old timer stays dead.
  std::optional<BlinkRequest> fresh = area.focus();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(area.blinkTick(pending->event));
  EXPECT_TRUE(area.blinkTick(fresh->event));
}

}  // namespace
}  // namespace plumo::tui
