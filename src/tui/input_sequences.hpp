#pragma once

#include <optional>
#include <string_view>

#include "tui/input_decoder.hpp"

namespace plumo::tui::input {

// What a complete "ESC [ body final" stands for: a key in its xterm, VT220, rxvt or kitty form,
// or a terminal reply. nullopt for sequences that are no key (mouse reports, unknown codes).
std::optional<InputEvent> csiEvent(std::string_view body, char final);

// What a complete "ESC O body final" stands for (arrows, F1..F4, keypad, rxvt Ctrl+arrows).
std::optional<InputEvent> ss3Event(std::string_view body, char final);

// The Linux console's F1..F5: "ESC [ [ A" .. "ESC [ [ E".
std::optional<InputEvent> linuxConsoleEvent(char final);

}  // namespace plumo::tui::input
