/*
 * Turns a key reported by its numeric code into a key event. codedKeyEvent first drops releases
 * and any Super or Hyper combination. It then tries, in this order: the named functional codes,
 * the keypad characters, and the rest of kitty's functional range, which is dropped. Only after
 * all of these is the code read as a character. In that last step it decides whether Shift is
 * folded into the character or kept in the name. kittyCodedKey only pulls the fields apart, and it
 * defaults the modifiers and the event type to 1.
 */
#include "tui/input_kitty.hpp"

#include <array>
#include <string>
#include <string_view>

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo::tui::input {
namespace {

// Kitty event types are 1 press, 2 repeat and 3 release; only a release is dropped.
constexpr int kRelease = 3;

// The kitty protocol's codes for keys that have no character of their own.
constexpr int kF13 = 57376;
// F13..F35 have consecutive codes; for example, 57380 - 57376 + 13 gives "f17".
constexpr int kF35 = 57398;
constexpr int kKeypad0 = 57399;
constexpr int kKeypad9 = 57408;

struct NamedCode {
  int code;
  std::string_view name;
};

// Keypad Enter (57414) gets the same name as the main Enter key, so the two cannot be told apart.
constexpr std::array kNamedCodes{
    NamedCode{9, "tab"},         NamedCode{13, "enter"},     NamedCode{27, "esc"},
    NamedCode{127, "backspace"}, NamedCode{57414, "enter"},  NamedCode{57417, "left"},
    NamedCode{57418, "right"},   NamedCode{57419, "up"},     NamedCode{57420, "down"},
    NamedCode{57421, "pgup"},    NamedCode{57422, "pgdown"}, NamedCode{57423, "home"},
    NamedCode{57424, "end"},     NamedCode{57425, "insert"}, NamedCode{57426, "delete"},
};

struct KeypadCode {
  int code;
  char32_t ch;
};

constexpr std::array kKeypadCharacters{
    KeypadCode{57409, U'.'}, KeypadCode{57410, U'/'}, KeypadCode{57411, U'*'},
    KeypadCode{57412, U'-'}, KeypadCode{57413, U'+'}, KeypadCode{57415, U'='},
    KeypadCode{57416, U','},
};

// Codes kitty keeps for keys without a character (modifiers, media keys, lock keys).
bool isFunctionalRange(int code) {
  // Any code in this range that the tables above did not match gives no event; it is never typed.
  return code >= 57344 && code <= 63743;
}

std::optional<char32_t> keypadCharacter(int code) {
  // Example: 57403 - 57399 gives the digit '4'.
  if (code >= kKeypad0 && code <= kKeypad9) return static_cast<char32_t>(U'0' + code - kKeypad0);
  for (const KeypadCode& k : kKeypadCharacters) {
    if (k.code == code) return k.ch;
  }
  return std::nullopt;
}

std::optional<KeyEvent> functionalKey(int code, Modifiers mods) {
  for (const NamedCode& named : kNamedCodes) {
    if (named.code == code) return namedKey(named.name, mods);
  }
  if (code >= kF13 && code <= kF35) return namedKey("f" + std::to_string(code - kF13 + 13), mods);
  return std::nullopt;
}

char32_t upperCase(char32_t cp) {
  return text::ucd::toUpper(cp);
}

bool isCapital(char32_t cp) {
  return text::ucd::toLower(cp) != cp;
}

// The character the key types with Shift held: the terminal's own report, else the capital.
char32_t shiftedCharacter(const CodedKey& key) {
  // A positive check excludes kMissing (-1) as well as 0.
  if (key.shifted > 0 && isCharacter(static_cast<char32_t>(key.shifted))) {
    return static_cast<char32_t>(key.shifted);
  }
  // Example: code 'a' gives 'A'; a digit such as '1' has no capital and comes back unchanged.
  return upperCase(static_cast<char32_t>(key.code));
}

std::optional<KeyEvent> characterCodeKey(const CodedKey& key, Modifiers mods) {
  auto cp = static_cast<char32_t>(key.code);
  if (!isCharacter(cp)) return std::nullopt;
  // Only a key without Ctrl or Alt types text; with either held, the key is only a name.
  bool typesText = !mods.ctrl && !mods.alt;
  // When text is typed, the terminal's reported text wins over the key code, because it reflects
  // the active layout.
  if (typesText && key.text > 0 && isCharacter(static_cast<char32_t>(key.text))) {
    return characterKey(static_cast<char32_t>(key.text), Modifiers{});
  }
  if (mods.shift) {
    // Shift is spent on the character when it changes it, when the terminal already reports
    // the capital (xterm does), or when nothing but Shift is held.
    char32_t shifted = shiftedCharacter(key);
    // Example: Ctrl+Shift+'a' gives "ctrl+A"; Ctrl+Shift+'1' with no shifted code gives '1' again,
    // so Shift stays in the name as "ctrl+shift+1".
    if (shifted != cp || isCapital(cp) || typesText) {
      cp = shifted;
      mods.shift = false;
    }
  }
  return characterKey(cp, mods);
}

}  // namespace

CodedKey kittyCodedKey(const SequenceParams& params) {
  // Code and shifted code are sub-values of field 0; modifiers and event type are sub-values of
  // field 1 and default to 1. Text is taken only when field 2 holds exactly one code point;
  // otherwise it stays kMissing.
  return CodedKey{.code = params.get(0, 0),
                  .shifted = params.get(0, 1),
                  .modsParam = params.get(1, 0, 1),
                  .eventType = params.get(1, 1, 1),
                  .text = params.size() > 2 && params.fields[2].size() == 1
                              ? params.get(2, 0)
                              : SequenceParams::kMissing};
}

std::optional<KeyEvent> codedKeyEvent(const CodedKey& key) {
  // A negative code means the code was missing.
  if (key.code < 0 || key.eventType == kRelease) return std::nullopt;
  std::optional<Modifiers> mods = modifiersFromParam(key.modsParam);
  if (!mods) return std::nullopt;
  if (std::optional<KeyEvent> named = functionalKey(key.code, *mods)) return named;
  if (std::optional<char32_t> ch = keypadCharacter(key.code)) {
    // Shift is dropped for keypad keys, because the keypad character is the same with or without
    // it.
    return characterKey(*ch, Modifiers{.ctrl = mods->ctrl, .alt = mods->alt});
  }
  if (isFunctionalRange(key.code)) return std::nullopt;
  return characterCodeKey(key, *mods);
}

}  // namespace plumo::tui::input
