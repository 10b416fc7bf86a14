/*
 * Builds key events from modifier parameters, code points and legacy control bytes. Each name is a
 * fixed "ctrl+", "alt+", "shift+" prefix, in that order, in front of a base name. Because every
 * builder here follows that order, withAlt can add Alt to a finished name and still produce the
 * same string a direct build would.
 */
#include "tui/input_key_names.hpp"

#include <string>

#include "text/utf8.hpp"

namespace plumo::tui::input {
namespace {

// Bit values of the modifier parameter after 1 is taken off it; caps lock (64) and num lock (128)
// have no constant and so are never read.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kSuperBit = 8;
constexpr int kHyperBit = 16;
constexpr int kMetaBit = 32;

// withAlt depends on this order when it inserts "alt+" directly after a leading "ctrl+".
std::string prefixOf(Modifiers mods) {
  std::string prefix;
  if (mods.ctrl) prefix += "ctrl+";
  if (mods.alt) prefix += "alt+";
  if (mods.shift) prefix += "shift+";
  return prefix;
}

}  // namespace

std::optional<Modifiers> modifiersFromParam(int value) {
  // 1, 0 and negative values such as SequenceParams::kMissing all mean that no modifier is held.
  if (value <= 1) return Modifiers{};
  // Example: parameter 6 gives bits 5 (1 shift + 4 ctrl), which becomes ctrl+shift.
  int bits = value - 1;
  if (bits & (kSuperBit | kHyperBit)) return std::nullopt;
  return Modifiers{.ctrl = (bits & kCtrlBit) != 0,
                   .alt = (bits & (kAltBit | kMetaBit)) != 0,
                   .shift = (bits & kShiftBit) != 0};
}

KeyEvent namedKey(std::string_view base, Modifiers mods) {
  return KeyEvent{.name = prefixOf(mods) + std::string(base), .text = {}, .alt = mods.alt};
}

bool isCharacter(char32_t cp) {
  // C0 controls, DEL and the C1 range 0x80..0x9F are all treated as non-characters.
  bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
  bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  return !control && !surrogate && cp <= 0x10FFFF;
}

std::optional<KeyEvent> characterKey(char32_t cp, Modifiers mods) {
  if (!isCharacter(cp)) return std::nullopt;
  if (cp == U' ' && mods.ctrl) return namedKey("space", mods);
  std::string ch = text::encodeUtf8(cp);
  // Example: 'a' with Alt gives name "alt+a" and text "a"; with Ctrl it gives "ctrl+a" and no
  // text.
  return KeyEvent{.name = prefixOf(mods) + ch, .text = mods.ctrl ? "" : ch, .alt = mods.alt};
}

KeyEvent controlKey(unsigned char byte, bool alt) {
  Modifiers mods{.alt = alt};
  switch (byte) {
    case 0x00:
      return namedKey("space", Modifiers{.ctrl = true, .alt = alt});
    case 0x09:
      return namedKey("tab", mods);
    case 0x0D:
      return namedKey("enter", mods);
    case 0x1B:
      return namedKey("esc", mods);
    case 0x1C:
      return namedKey("\\", Modifiers{.ctrl = true, .alt = alt});
    case 0x1D:
      return namedKey("]", Modifiers{.ctrl = true, .alt = alt});
    case 0x1E:
      return namedKey("^", Modifiers{.ctrl = true, .alt = alt});
    case 0x1F:
      return namedKey("_", Modifiers{.ctrl = true, .alt = alt});
    case 0x7F:
      return namedKey("backspace", mods);
    default:
      // Covers the remaining C0 bytes as Ctrl plus a letter; for example, 0x03 is 'a' + 2, which
      // gives "ctrl+c".
      return namedKey(std::string(1, static_cast<char>('a' + byte - 1)),
                      Modifiers{.ctrl = true, .alt = alt});
  }
}

KeyEvent withAlt(KeyEvent key) {
  // A key that already has Alt is returned unchanged, so Alt is never added twice.
  if (key.alt) return key;
  constexpr std::string_view kCtrl = "ctrl+";
  // Example: "ctrl+shift+up" becomes "ctrl+alt+shift+up", and "shift+tab" becomes "alt+shift+tab".
  std::size_t at = std::string_view(key.name).starts_with(kCtrl) ? kCtrl.size() : 0;
  key.name.insert(at, "alt+");
  key.alt = true;
  return key;
}

}  // namespace plumo::tui::input
