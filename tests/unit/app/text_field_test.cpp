/*
 * Tests the editing helpers: isRuneInput, which takes text out of a key event, cursor_edit, which
 * inserts, moves and deletes at a cursor counted in code points, and append_edit, which edits at
 * the end only. Limits count code points too: inserting "ю" into "При" under a limit of 4
 * succeeds.
 */
#include "app/text_field.hpp"

#include <gtest/gtest.h>

namespace plumo {
namespace {

// The fields appear to be key name, text, alt and paste; a held alt adds "alt+" to the name.
tui::KeyEvent typed(std::string text, bool alt = false) {
  return {alt ? "alt+" + text : text, text, alt, false};
}

TEST(IsRuneInput, TypedTextPasteAndOtherKeys) {
  EXPECT_EQ(isRuneInput(typed(" ")), std::make_pair(std::string(" "), true));
  EXPECT_EQ(isRuneInput(typed("й", true)), std::make_pair(std::string("й"), true));
  EXPECT_EQ(isRuneInput({"[a\nb]", "a\nb", false, true}),
            std::make_pair(std::string("a\nb"), true));
  // A lone NUL byte is not text, even though it is typed.
  EXPECT_EQ(isRuneInput(typed(std::string("\0", 1))), std::make_pair(std::string(), false));
  EXPECT_EQ(isRuneInput({"enter", "", false, false}), std::make_pair(std::string(), false));
  EXPECT_EQ(isRuneInput({"ctrl+v", "", false, false}), std::make_pair(std::string(), false));
}

// 31 plus 2 is 33, over the limit of 32, so nothing goes in; 31 plus 1 fits.
TEST(CursorEdit, InsertGoesInWholeOrNotAtAll) {
  std::string value(31, 'a');
  int64_t cursor = 31;
  cursor_edit::insert(value, cursor, "bc", 32);
  EXPECT_EQ(value.size(), 31u);
  cursor_edit::insert(value, cursor, "b", 32);
  EXPECT_EQ(value, std::string(31, 'a') + "b");
  EXPECT_EQ(cursor, 32);

  std::string cyr = "При";
  // 99 is clamped to 3, the end of "При", and the insert moves it to 4.
  int64_t c = 99;  // clamped before inserting
  cursor_edit::insert(cyr, c, "ю", 4);
  EXPECT_EQ(cyr, "Прию");
  EXPECT_EQ(c, 4);
}

// "жор" is 3 code points in 6 bytes; "delete" only removes when withDelete is true, and moves
// clamp at both ends.
TEST(CursorEdit, KeysMoveAndDeleteByCodePoints) {
  struct Case {
    std::string key;
    int64_t cursor;
    bool withDelete;
    std::string value;
    int64_t newCursor;
  } cases[] = {
      {"backspace", 2, false, "жр", 1}, {"backspace", 0, false, "жор", 0},
      {"delete", 1, true, "жр", 1},     {"delete", 3, true, "жор", 3},
      {"delete", 1, false, "жор", 1},   {"left", 0, false, "жор", 0},
      {"right", 3, false, "жор", 3},    {"right", 1, false, "жор", 2},
      {"home", 2, false, "жор", 0},     {"end", 0, false, "жор", 3},
  };
  for (const auto& c : cases) {
    std::string value = "жор";
    int64_t cursor = c.cursor;
    cursor_edit::applyKey(value, cursor, c.key, c.withDelete);
    EXPECT_EQ(value, c.value) << c.key << " at " << c.cursor;
    EXPECT_EQ(cursor, c.newCursor) << c.key << " at " << c.cursor;
  }
  std::string value = "x";
  int64_t cursor = 1;
  // An unknown key returns false and leaves the value alone.
  EXPECT_FALSE(cursor_edit::applyKey(value, cursor, "up", true));
}

TEST(AppendEdit, LimitAndWholeCharacterBackspace) {
  std::string value = "ab";
  // "cd" would make 4 characters against a limit of 3, so nothing is added; nullopt means no
  // limit.
  append_edit::append(value, "cd", 3);
  EXPECT_EQ(value, "ab");
  append_edit::append(value, "c", 3);
  EXPECT_EQ(value, "abc");
  append_edit::append(value, "длинный текст", std::nullopt);
  EXPECT_EQ(value, "abcдлинный текст");

  std::string cyr = "пароль";
  // Backspace removes the whole two-byte last letter, and does nothing on empty.
  append_edit::backspace(cyr);
  EXPECT_EQ(cyr, "парол");
  std::string empty;
  append_edit::backspace(empty);
  EXPECT_EQ(empty, "");
}

}  // namespace
}  // namespace plumo
