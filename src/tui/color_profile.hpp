#pragma once

namespace plumo::tui {

// What colours the terminal can show. Styles map 256-colour palette indices to it.
enum class ColorProfile { Ansi256, Ansi16, NoColor };

// NO_COLOR set (any value) -> NoColor; COLORTERM truecolor/24bit or a TERM naming 256 colours
// (or "direct") -> Ansi256; "dumb" or empty TERM -> Ansi16 if anything; else Ansi16.
ColorProfile detectColorProfile(const char* term, const char* colorterm, const char* noColor);

// Process-wide; set once at start-up before the first frame.
void setColorProfile(ColorProfile profile);
ColorProfile colorProfile();

// Nearest of the 16 basic colours for a palette index (0..15 stay as they are).
int nearestAnsi16(int paletteIndex);

}  // namespace plumo::tui
