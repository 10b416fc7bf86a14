#pragma once

#include <optional>

#include "tui/input_key_names.hpp"
#include "tui/input_params.hpp"
#include "tui/key.hpp"

namespace plumo::tui::input {

// A key reported by its code: the kitty keyboard protocol's "CSI code:shifted:base ; mods:event
// ; text u", and xterm's modifyOtherKeys "CSI 27 ; mods ; code ~" (no shifted code, no text).
struct CodedKey {
  int code = SequenceParams::kMissing;
  int shifted = SequenceParams::kMissing;
  int modsParam = 1;
  int eventType = 1;                    // 1 press, 2 repeat, 3 release
  int text = SequenceParams::kMissing;  // the typed character when the terminal reports it
};

CodedKey kittyCodedKey(const SequenceParams& params);

// The key event, or nullopt for releases, lone modifier keys, media keys and unknown codes.
// Shift together with Ctrl or Alt turns a letter into its capital ("ctrl+М", "alt+J"), the
// form a legacy terminal sends for Alt; with Shift alone a key types its shifted character.
std::optional<KeyEvent> codedKeyEvent(const CodedKey& key);

}  // namespace plumo::tui::input
