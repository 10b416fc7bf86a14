/*
 * Builds the entry and exit strings from the mode constants. leaveScreen first clears frame modes
 * left by an interrupted frame, and leaves the alternate screen last, after erasing it.
 */
#include "tui/terminal_sequences.hpp"

namespace plumo::tui::sequences {

std::string enterScreen(bool altScreen) {
  std::string out;
  if (altScreen) out += kAltScreenOn;
  out += kPasteOn;
  out += kCursorHide;
  out += kFocusReportOn;
  out += kTitleSave;
  return out;
}

std::string leaveScreen(bool altScreen, std::string_view ownModesOff) {
  std::string out(kFrameModesOff);
  out += ownModesOff;
  out += kPasteOff;
  out += kCursorShow;
  out += kFocusReportOff;
  out += kTitleRestore;
  if (altScreen) {
    out += kEraseScreen;
    out += kAltScreenOff;
  }
  return out;
}

}  // namespace plumo::tui::sequences
