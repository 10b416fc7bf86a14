#pragma once

#include <optional>
#include <string_view>

#include "tui/key.hpp"

namespace plumo::tui::input {

struct Modifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

// The modifier parameter of xterm and kitty sequences: 1 plus a bit mask (1 shift, 2 alt,
// 4 ctrl, 8 super, 16 hyper, 32 meta, 64 caps lock, 128 num lock). Meta counts as Alt and the
// lock keys are ignored. nullopt for Super and Hyper: those combinations belong to the desktop
// and the terminal, and must not reach the program as if they were plain keys.
std::optional<Modifiers> modifiersFromParam(int value);

// A key that types nothing ("up", "f5", "enter") under the given modifiers: "ctrl+alt+shift+up".
KeyEvent namedKey(std::string_view base, Modifiers mods);

// A character key. Without Ctrl it types the character (with Alt too, like "alt+й"); with Ctrl
// it is only a name ("ctrl+м"). A space under Ctrl is named "ctrl+space". nullopt for code
// points that are no character (controls, surrogates, values past U+10FFFF).
std::optional<KeyEvent> characterKey(char32_t cp, Modifiers mods);

// A C0 control byte or DEL as the legacy keyboard sends it: 0x0d "enter", 0x09 "tab",
// 0x7f "backspace", 0x00 "ctrl+space", 0x01.."ctrl+a", 0x08 "ctrl+h", 0x0a "ctrl+j",
// 0x1b "esc", 0x1c "ctrl+\\", 0x1d "ctrl+]", 0x1e "ctrl+^", 0x1f "ctrl+_".
KeyEvent controlKey(unsigned char byte, bool alt);

// The same key with Alt held as well, its name rebuilt in the "ctrl+alt+shift+" order.
KeyEvent withAlt(KeyEvent key);

bool isCharacter(char32_t cp);

}  // namespace plumo::tui::input
