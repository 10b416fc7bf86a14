/*
 * Chooses the terminal's colour profile from environment values and keeps it in one process-wide
 * atomic. It also maps 256-palette indices down to the 16 basic colours by squared RGB distance.
 * setColorProfile stores a value and colorProfile reads it, both with relaxed ordering, so the
 * value orders no other data.
 */
#include "tui/color_profile.hpp"

#include <array>
#include <atomic>
#include <string_view>

#include "text/case.hpp"

namespace plumo::tui {

namespace {

std::atomic<ColorProfile> gProfile{ColorProfile::Ansi256};

struct Rgb {
  int r, g, b;
};

// The xterm defaults of the 16 basic colours.
constexpr std::array<Rgb, 16> kBasic = {{{0, 0, 0},
                                         {205, 0, 0},
                                         {0, 205, 0},
                                         {205, 205, 0},
                                         {0, 0, 238},
                                         {205, 0, 205},
                                         {0, 205, 205},
                                         {229, 229, 229},
                                         {127, 127, 127},
                                         {255, 0, 0},
                                         {0, 255, 0},
                                         {255, 255, 0},
                                         {92, 92, 255},
                                         {255, 0, 255},
                                         {0, 255, 255},
                                         {255, 255, 255}}};

// Channel values of the six steps of the 6x6x6 colour cube at indices 16..231.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// Indices 16..231 decompose as 16 + 36r + 6g + b: 196 gives i = 180, steps (5, 0, 0), so (255, 0,
// 0). From 232 the greyscale ramp runs from 8 up to 238 at 255.
Rgb paletteRgb(int index) {
  if (index < 16) return kBasic[static_cast<std::size_t>(index)];
  if (index < 232) {
    int i = index - 16;
    return {kCubeLevels[static_cast<std::size_t>(i / 36)],
            kCubeLevels[static_cast<std::size_t>(i / 6 % 6)],
            kCubeLevels[static_cast<std::size_t>(i % 6)]};
  }
  int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// Squared distance is enough because it is only compared, never used as a length.
int distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// An environment value counts only when present and not empty.
bool set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

ColorProfile detectColorProfile(const char* term, const char* colorterm, const char* noColor) {
  if (set(noColor)) return ColorProfile::NoColor;
  std::string_view termName = term ? term : "";
  // A dumb terminal cannot take escape sequences, whatever COLORTERM claims.
  if (termName == "dumb") return ColorProfile::NoColor;
  // COLORTERM is compared case-insensitively, and true colour maps to Ansi256, the richest profile
  // the enum has.
  std::string colors = text::toLower(colorterm ? colorterm : "");
  if (colors == "truecolor" || colors == "24bit") return ColorProfile::Ansi256;
  if (termName.find("256color") != std::string_view::npos ||
      termName.find("direct") != std::string_view::npos) {
    return ColorProfile::Ansi256;
  }
  return ColorProfile::Ansi16;
}

void setColorProfile(ColorProfile profile) {
  gProfile.store(profile, std::memory_order_relaxed);
}

ColorProfile colorProfile() {
  return gProfile.load(std::memory_order_relaxed);
}

// Negative indices become 0 and those above 255 become 255. Only a strictly smaller distance
// replaces best, so on a tie the lower index wins. Example: 196 maps to 9, whose (255, 0, 0)
// matches exactly.
int nearestAnsi16(int paletteIndex) {
  if (paletteIndex < 16) return paletteIndex < 0 ? 0 : paletteIndex;
  Rgb target = paletteRgb(paletteIndex > 255 ? 255 : paletteIndex);
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (distance(target, kBasic[static_cast<std::size_t>(i)]) <
        distance(target, kBasic[static_cast<std::size_t>(best)])) {
      best = i;
    }
  }
  return best;
}

}  // namespace plumo::tui
