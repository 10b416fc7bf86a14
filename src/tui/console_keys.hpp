#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tui/key.hpp"

namespace plumo::tui {

// One key record of the Windows console (its KEY_EVENT_RECORD) in portable terms, so that the
// translation below is tested on every system.
struct ConsoleKeyRecord {
  bool keyDown = true;
  std::uint16_t repeat = 1;
  std::uint16_t virtualKey = 0;
  char16_t unit = 0;              // the UTF-16 code unit the key types; 0 when it types none
  std::uint32_t controlKeys = 0;  // the console's modifier and lock bits (ConsoleKeyState)
};

// The console's bits of dwControlKeyState that the translation reads.
namespace console_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
}  // namespace console_state

// Characters the console delivers without a key behind them (a VT sequence from a console in
// virtual-terminal input mode, pasted text): they go through the same decoder as a POSIX
// terminal's bytes.
struct ConsoleSequenceText {
  std::string utf8;

  bool operator==(const ConsoleSequenceText&) const = default;
};

using ConsoleInput = std::variant<KeyEvent, ConsoleSequenceText>;

// Turns console key records into the key names a POSIX terminal's bytes decode to ("up",
// "ctrl+a", "alt+j", "shift+tab", "й"). Keys that type nothing and have no name (a modifier
// alone, Caps Lock) and released keys give nothing; a key held down gives itself as many times
// as its repeat count says. A character beyond U+FFFF arrives in two records, one per
// surrogate, and is given once the second arrives.
class ConsoleKeys {
 public:
  std::vector<ConsoleInput> feed(const ConsoleKeyRecord& record);

 private:
  char16_t highSurrogate_ = 0;
};

}  // namespace plumo::tui
