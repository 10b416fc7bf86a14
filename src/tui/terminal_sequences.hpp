#pragma once

#include <string_view>

namespace plumo::tui::sequences {

// The screen modes a full-screen program sets on entry and gives back on exit, the same on
// every system whose terminal speaks VT sequences.
inline constexpr std::string_view kAltScreenOn = "\x1b[?1049h";
inline constexpr std::string_view kAltScreenOff = "\x1b[?1049l";
inline constexpr std::string_view kPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kPasteOff = "\x1b[?2004l";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
// Erased before it is left: a terminal without an alternate screen (screen, tmux with
// alternate-screen off) would otherwise keep the last frame above the shell's next lines.
inline constexpr std::string_view kEraseScreen = "\x1b[H\x1b[2J";
// A frame cut short by a crash may leave synchronized output on and autowrap off.
inline constexpr std::string_view kFrameModesOff = "\x1b[?2026l\x1b[?7h\x1b[0m";

}  // namespace plumo::tui::sequences
