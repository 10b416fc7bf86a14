#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/cmd.hpp"
#include "tui/key.hpp"

namespace plumo::tui {

// A terminal's answer to a query the runtime sent, or a report it sends on its own.
struct TerminalReply {
  enum class Kind {
    KittyKeyboard,            // CSI ? flags u: the kitty keyboard protocol is supported
    PrimaryDeviceAttributes,  // CSI ? attrs c: the answer to the device-attributes query
    FocusIn,                  // CSI I
    FocusOut,                 // CSI O
  };

  Kind kind = Kind::KittyKeyboard;
  // KittyKeyboard: the current flags as one value. PrimaryDeviceAttributes: every attribute.
  std::vector<int> params;

  bool operator==(const TerminalReply&) const = default;
};

using InputEvent = std::variant<KeyEvent, TerminalReply>;

// Turns the bytes a terminal sends into key events and replies. It does no I/O and reads no
// clock: the caller passes the time of every read and calls expire() once deadline() passes.
//
// A lone ESC is held for kEscDelay to tell the Esc key from an Alt prefix (so is the start of a
// multi-byte character, which becomes U+FFFD if the rest never comes). A bracketed paste
// whose end marker never comes is closed once no byte has arrived for kPasteIdle, or when it
// reaches kPasteCap bytes; the bytes after the cut are decoded as ordinary input.
// Sequences it does not know (mouse reports among them) are dropped, never typed as text.
// String replies (OSC, DCS) and cursor position reports are not decoded: "ESC ]" reads as
// Alt+] and "CSI 1;2 R" as Shift+F3, so the runtime should not send the queries behind them.
class InputDecoder {
 public:
  static constexpr Clock::duration kEscDelay = std::chrono::milliseconds(40);
  static constexpr Clock::duration kPasteIdle = std::chrono::seconds(1);
  static constexpr std::size_t kPasteCap = std::size_t{1} << 20;
  static constexpr std::size_t kMaxSequence = 64;

  InputDecoder() = default;
  // A smaller paste cap, for tests and fuzzing.
  explicit InputDecoder(std::size_t pasteCap) : pasteCap_(pasteCap) {}

  // Decodes what it can; bytes of an incomplete sequence are kept for the next call. Anything
  // whose deadline passed before `now` is expired first.
  std::vector<InputEvent> feed(std::string_view bytes, Clock::time_point now);
  // When the caller must call expire() if no more bytes arrive (a lone ESC waiting to be told
  // from an Alt prefix, or a paste with no end marker); nullopt when nothing is pending.
  std::optional<Clock::time_point> deadline() const;
  std::vector<InputEvent> expire(Clock::time_point now);

 private:
  struct Paste {
    std::string raw;
    std::size_t searched = 0;  // raw before this offset holds no end marker
    Clock::time_point lastByte;
  };

  void decodePending(bool flush, Clock::time_point now, std::vector<InputEvent>& out);
  bool holdsUndecidedBytes() const;
  std::size_t skipDiscarded(std::string_view in);
  bool tryEndPaste(std::vector<InputEvent>& out);
  void closePaste(std::vector<InputEvent>& out);
  void endPaste(std::size_t contentEnd, std::size_t restFrom, std::vector<InputEvent>& out);

  std::size_t pasteCap_ = kPasteCap;
  std::string pending_;
  std::optional<Clock::time_point> heldSince_;  // when pending_ last grew, if it may still time out
  std::optional<Paste> paste_;
  bool discarding_ = false;  // inside an overlong sequence, dropped up to its final byte
};

}  // namespace plumo::tui
