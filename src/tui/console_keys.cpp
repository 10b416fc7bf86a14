#include "tui/console_keys.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/utf8.hpp"
#include "tui/input_key_names.hpp"

namespace plumo::tui {

namespace {

using input::Modifiers;

// The console's virtual-key codes that have a name of their own.
enum VirtualKey : std::uint16_t {
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kMenu = 0x12,  // Alt
  kEscape = 0x1B,
  kSpace = 0x20,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kDigit0 = 0x30,
  kDigit9 = 0x39,
  kLetterA = 0x41,
  kLetterZ = 0x5A,
  kF1 = 0x70,
  kF12 = 0x7B,
};

std::optional<std::string_view> navigationName(std::uint16_t vk) {
  switch (vk) {
    case kUp:
      return "up";
    case kDown:
      return "down";
    case kLeft:
      return "left";
    case kRight:
      return "right";
    case kHome:
      return "home";
    case kEnd:
      return "end";
    case kPrior:
      return "pgup";
    case kNext:
      return "pgdown";
    case kInsert:
      return "insert";
    case kDelete:
      return "delete";
    case kReturn:
      return "enter";
    case kTab:
      return "tab";
    case kEscape:
      return "esc";
    case kBack:
      return "backspace";
    default:
      return std::nullopt;
  }
}

Modifiers modifiersOf(std::uint32_t state) {
  using namespace console_state;
  return Modifiers{.ctrl = (state & (kLeftCtrl | kRightCtrl)) != 0,
                   .alt = (state & (kLeftAlt | kRightAlt)) != 0,
                   .shift = (state & kShift) != 0};
}

// A letter key under Ctrl by its key, whatever the layout makes of it; with Shift as well the
// letter is the capital, as the kitty keyboard protocol reports it.
KeyEvent ctrlLetter(std::uint16_t vk, Modifiers mods) {
  char letter = static_cast<char>(mods.shift ? vk : vk - kLetterA + 'a');
  return input::namedKey(std::string(1, letter), Modifiers{.ctrl = true, .alt = mods.alt});
}

std::optional<KeyEvent> translate(std::uint16_t vk, char32_t cp, Modifiers mods) {
  if (vk >= kF1 && vk <= kF12) return input::namedKey("f" + std::to_string(vk - kF1 + 1), mods);
  if (auto name = navigationName(vk)) return input::namedKey(*name, mods);
  if (vk == kSpace && mods.ctrl) return input::namedKey("space", mods);
  const bool letter = vk >= kLetterA && vk <= kLetterZ;
  if (mods.ctrl && mods.alt && input::isCharacter(cp)) {
    // Right Alt (AltGr) reaches the console as Ctrl+Alt: the character it typed is the key.
    return input::characterKey(cp, Modifiers{});
  }
  if (mods.ctrl && letter) return ctrlLetter(vk, mods);
  // Shift is already in the character it typed.
  Modifiers typed{.ctrl = mods.ctrl, .alt = mods.alt};
  if (input::isCharacter(cp)) return input::characterKey(cp, typed);
  if (cp != 0) return input::controlKey(static_cast<unsigned char>(cp), mods.alt);
  if (mods.ctrl && vk >= kDigit0 && vk <= kDigit9) return input::characterKey(vk, typed);
  // Alt with a letter the console gave no character for: the letter of the key.
  if (mods.alt && letter) return input::characterKey(mods.shift ? vk : vk - kLetterA + 'a', typed);
  return std::nullopt;
}

}  // namespace

std::vector<ConsoleInput> ConsoleKeys::feed(const ConsoleKeyRecord& record) {
  char32_t cp = record.unit;
  // A character typed as Alt plus its code on the number pad comes with the release of Alt.
  const bool altCode = !record.keyDown && record.virtualKey == kMenu && cp != 0;
  if (!record.keyDown && !altCode) return {};
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    highSurrogate_ = record.unit;
    return {};
  }
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    if (highSurrogate_ == 0) return {};
    cp = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (cp - 0xDC00);
  }
  highSurrogate_ = 0;

  if (altCode) {
    if (auto key = input::characterKey(cp, Modifiers{})) return {*key};
    return {};
  }
  ConsoleInput one;
  if (record.virtualKey == 0) {
    if (cp == 0) return {};
    one = ConsoleSequenceText{text::encodeUtf8(cp)};
  } else if (auto key = translate(record.virtualKey, cp, modifiersOf(record.controlKeys))) {
    one = std::move(*key);
  } else {
    return {};
  }
  return std::vector<ConsoleInput>(std::max<std::uint16_t>(record.repeat, 1), one);
}

}  // namespace plumo::tui
