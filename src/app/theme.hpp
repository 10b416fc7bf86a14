#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tui/style.hpp"

namespace plumo {

// Palette indices of the 256-colour palette; the styling layer maps them to what the
// terminal can show.
inline constexpr int colAccent = 212;
inline constexpr int colDim = 241;
inline constexpr int colError = 196;
inline constexpr int colSystem = 220;
inline constexpr int colMyName = 46;
inline constexpr int colOtherName = 245;
inline constexpr int colOwnerName = 196;
inline constexpr int colLogoRed = 196;
inline constexpr int colLogoAccent = 212;
inline constexpr int colFocusBorder = 220;
inline constexpr int colDimBorder = 240;
inline constexpr int colFieldBg = 236;
inline constexpr int colHeaderBg = 236;
inline constexpr int colVersion = 245;
inline constexpr int colFieldFocus = 244;

// Fixed palette entries the styles use besides the named colours.
inline constexpr int colBlack = 0;
inline constexpr int colWhite = 15;
inline constexpr int colDarkGrey = 236;
inline constexpr int colButtonText = 245;
inline constexpr int colKeyText = 250;
inline constexpr int colLightGrey = 252;

extern const tui::Style styleTitle;
extern const tui::Style styleMenuBtn;
extern const tui::Style styleMenuBtnActive;
extern const tui::Style styleBorder;
extern const tui::Style styleBorderFocus;
extern const tui::Style styleInputBorder;
extern const tui::Style styleInputBorderFocus;
extern const tui::Style stylePanelTitle;
extern const tui::Style stylePanelTitleFull;
extern const tui::Style styleMsgTime;
extern const tui::Style styleSystem;
extern const tui::Style styleError;
extern const tui::Style styleMsgLine;
extern const tui::Style styleFooterBtn;
extern const tui::Style styleFooterBtnActive;
extern const tui::Style styleHelp;
extern const tui::Style styleRoomNameFull;
extern const tui::Style styleMyName;
extern const tui::Style styleOtherName;
extern const tui::Style styleOwnerName;
extern const tui::Style styleLogoRed;
extern const tui::Style styleLogoAccent;
extern const tui::Style styleVersion;
extern const tui::Style styleKey;
extern const tui::Style styleFieldBox;
extern const tui::Style styleFieldBoxFocus;
extern const tui::Style styleChatLogoRed;
extern const tui::Style styleChatLogoDim;

// A logo row: the product name's first letter, then the rest.
struct LogoRow {
  std::string_view first;
  std::string_view rest;
};

extern const std::array<LogoRow, 6> logoLines;      // 10 + 50 columns
extern const std::array<LogoRow, 4> logoChatLines;  // 7 + 28 columns

// The menu logo, rows joined by "\n" with no line break after the last.
std::string renderLogo();
// The chat logo, beginning with an empty line.
std::string renderChatLogo();

// Every line of `s` centred on its own in `width` cells (the odd blank goes right); lines
// already that wide or wider stay as they are.
std::string centerBlock(std::string_view s, int width);

// Exactly `width` code points: blanks appended, or the text cut.
std::string padRight(std::string_view s, int width);

}  // namespace plumo
