#pragma once

namespace plumo::tui {

// What colours the terminal can show. Styles map 256-colour palette indices to it.
enum class ColorProfile { Ansi256, Ansi16, NoColor };

// From the environment (null = unset): NO_COLOR set and not empty -> NoColor (bold and italic
// stay); TERM "dumb" -> NoColor; COLORTERM truecolor/24bit, or a TERM containing "256color" or
// "direct" -> Ansi256; anything else (an empty or unset TERM too) -> Ansi16.
ColorProfile detectColorProfile(const char* term, const char* colorterm, const char* noColor);

// Process-wide; set once at start-up before the first frame. Ansi256 until set.
void setColorProfile(ColorProfile profile);
ColorProfile colorProfile();

// Nearest of the 16 basic colours for a palette index (0..15 stay as they are), by distance
// in RGB over the xterm palette.
int nearestAnsi16(int paletteIndex);

}  // namespace plumo::tui
