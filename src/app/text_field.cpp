/*
 * Edits one-line text fields by code point. cursor_edit turns a cursor counted in code points into
 * a byte offset before each insert or erase, while append_edit only grows or shrinks the end of
 * the value. Key text is passed through text::sanitize first, and an empty result counts as no
 * typed text.
 */
#include "app/text_field.hpp"

#include <algorithm>

#include "text/sanitize.hpp"
#include "text/utf8.hpp"

namespace plumo {

std::pair<std::string, bool> isRuneInput(const tui::KeyEvent& key) {
  if (key.text.empty()) return {"", false};
  std::string clean = text::sanitize(key.text);
  if (clean.empty()) return {"", false};
  return {std::move(clean), true};
}

namespace cursor_edit {

namespace {

int64_t length(std::string_view value) {
  return static_cast<int64_t>(text::codePointCount(value));
}

std::size_t offsetOf(std::string_view value, int64_t cursor) {
  // A negative cursor counts as position 0.
  return text::byteOffsetOfCodePoint(value, static_cast<std::size_t>(std::max<int64_t>(0, cursor)));
}

// Erases from the start of code point `index` to the start of the next, so a multi-byte character
// goes whole: in "añb", index 1 removes the two bytes of "ñ".
void eraseAt(std::string& value, int64_t index) {
  std::size_t from = offsetOf(value, index);
  std::size_t to = offsetOf(value, index + 1);
  value.erase(from, to - from);
}

}  // namespace

void insert(std::string& value, int64_t& cursor, std::string_view s, std::size_t limit) {
  if (s.empty()) return;
  const int64_t n = length(value);
  const int64_t added = length(s);
  // The limit is checked against the whole result: with limit 5, a 4-code-point value and a
  // 2-code-point `s`, nothing is inserted and the cursor stays put.
  if (limit > 0 && n + added > static_cast<int64_t>(limit)) return;
  // An out-of-range cursor is clamped into [0, n] before the insert, then moved past the inserted
  // text.
  cursor = std::clamp<int64_t>(cursor, 0, n);
  value.insert(offsetOf(value, cursor), s);
  cursor += added;
}

bool applyKey(std::string& value, int64_t& cursor, std::string_view keyName, bool withDelete) {
  const int64_t n = length(value);
  if (keyName == "backspace") {
    // A cursor beyond the end leaves backspace with nothing to do, rather than erasing past the
    // text.
    if (cursor > 0 && cursor <= n) {
      eraseAt(value, cursor - 1);
      --cursor;
    }
  } else if (keyName == "delete" && withDelete) {
    if (cursor >= 0 && cursor < n) eraseAt(value, cursor);
  } else if (keyName == "left") {
    if (cursor > 0) --cursor;
  } else if (keyName == "right") {
    if (cursor < n) ++cursor;
  } else if (keyName == "home") {
    cursor = 0;
  } else if (keyName == "end") {
    cursor = n;
  } else {
    return false;
  }
  return true;
}

}  // namespace cursor_edit

namespace append_edit {

void append(std::string& value, std::string_view s, std::optional<std::size_t> limit) {
  if (limit && text::codePointCount(value) + text::codePointCount(s) > *limit) return;
  value += s;
}

void backspace(std::string& value) {
  if (value.empty()) return;
  std::size_t last = 0;
  // Walks every code point to record where the last one starts, then cuts there.
  text::forEachCodePoint(value, [&](char32_t, std::size_t offset, std::size_t) { last = offset; });
  value.erase(last);
}

}  // namespace append_edit

}  // namespace plumo
