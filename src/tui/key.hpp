#pragma once

#include <string>

namespace plumo::tui {

// One key press as handlers see it.
//
// `name` is what handlers compare against: "enter", "esc", "tab", "shift+tab", "backspace",
// "delete", "up", "down", "left", "right", "home", "end", "pgup", "pgdown", "insert",
// "f1".."f12", "ctrl+a".."ctrl+z", "ctrl+j" (distinct from "enter"), "ctrl+enter",
// "ctrl+м" (Ctrl with a Cyrillic letter, where the terminal reports it), modifier
// prefixes in the order "ctrl+alt+shift+" ("alt+up", "ctrl+left", "shift+home"), " " for
// the space bar. A typed character's name is the character itself ("j", "й", "Q"), with
// "alt+" in front when Alt was held ("alt+j"). A bracketed paste is named "[" + text + "]"
// so that pasted text never matches a command key.
//
// Byte-level details: 0x7f is "backspace" and 0x08 "ctrl+h" (terminals that send 0x08 for
// Backspace cannot be told from Ctrl+H); NUL is "ctrl+space"; 0x1c..0x1f are "ctrl+\\",
// "ctrl+]", "ctrl+^", "ctrl+_". Alt is recognised from a leading ESC as well as from modifier
// parameters: "alt+enter", "alt+backspace", "alt+ " (Alt with the space bar), "alt+й". A
// character under Alt still types it; under Ctrl it types nothing ("ctrl+alt+a"). Where the
// terminal reports Shift with Ctrl or Alt on a letter, the letter is the capital and there is
// no "shift+" ("ctrl+М", "alt+J"), as a legacy terminal sends Alt+Shift+J.
//
// `text` holds the typed characters (a character key, or the whole pasted text with its
// line breaks); it is empty for every other key.
struct KeyEvent {
  std::string name;
  std::string text;
  bool alt = false;
  bool paste = false;

  bool operator==(const KeyEvent&) const = default;
};

// The terminal's window gained (true) or lost the input focus. Only terminals that report
// focus send it; an App that wants it has it among its events.
struct FocusEvent {
  bool focused = true;

  bool operator==(const FocusEvent&) const = default;
};

struct WindowSizeEvent {
  int width = 0;
  int height = 0;

  bool operator==(const WindowSizeEvent&) const = default;
};

}  // namespace plumo::tui
