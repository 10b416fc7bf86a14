#pragma once

#include <string>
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
// Focus reports (CSI I, CSI O) while the program runs.
inline constexpr std::string_view kFocusReportOn = "\x1b[?1004h";
inline constexpr std::string_view kFocusReportOff = "\x1b[?1004l";
// The terminal's own window title is pushed on its title stack and popped on the way out, so
// that whatever title the program sets is gone after it.
inline constexpr std::string_view kTitleSave = "\x1b[22;0t";
inline constexpr std::string_view kTitleRestore = "\x1b[23;0t";
// A frame cut short by a crash may leave synchronized output on and autowrap off.
inline constexpr std::string_view kFrameModesOff = "\x1b[?2026l\x1b[?7h\x1b[0m";

// All of the above that a program sets on entry, in order.
std::string enterScreen(bool altScreen);
// What enterScreen set, given back, the alternate screen left last. `ownModesOff` ends what
// a terminal set beyond it (kitty keeps its keyboard flags per screen: they are popped before
// the alternate screen is left).
std::string leaveScreen(bool altScreen, std::string_view ownModesOff = {});

}  // namespace plumo::tui::sequences
