#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tui/key.hpp"

namespace plumo {

// The typed text a key carries, cleaned: (" ", true) for the space bar, the characters of a
// character key (Alt or not) or of a paste without NULs, or ("", false) for any other key
// and for a key whose text is only NULs.
std::pair<std::string, bool> isRuneInput(const tui::KeyEvent& key);

// One-line fields edited at a cursor. All positions count code points. `limit` 0 = none.
namespace cursor_edit {

// Inserts `s` whole at the cursor, or nothing when the result would pass the limit.
void insert(std::string& value, int64_t& cursor, std::string_view s, std::size_t limit);

// Applies "backspace", "left", "right", "home", "end" and, when `withDelete`, "delete".
// Returns false for any other key, leaving the field alone.
bool applyKey(std::string& value, int64_t& cursor, std::string_view keyName, bool withDelete);

}  // namespace cursor_edit

// One-line fields that grow and shrink at their end only.
namespace append_edit {

// Appends `s`; with a limit, only when the result stays within it.
void append(std::string& value, std::string_view s, std::optional<std::size_t> limit);

// Removes the last character (a whole code point).
void backspace(std::string& value);

}  // namespace append_edit

}  // namespace plumo
