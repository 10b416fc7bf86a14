/*
 * Maps the body and final byte of "ESC [" and "ESC O" sequences to input events. csiEvent turns
 * '?'-prefixed sequences into terminal replies and rejects every other prefix. It then tries the
 * cursor and F1..F4 letters, the parameterless rxvt arrows and the focus reports. Finally it
 * dispatches on the final byte to kitty coded keys, tilde keys, Shift+Tab and rxvt's modified
 * keys. ss3Event handles the SS3 forms, including the application keypad, and linuxConsoleEvent
 * handles the console's F1..F5. A nullopt result means the sequence produces no event.
 */
#include "tui/input_sequences.hpp"

#include <array>
#include <string>

#include "tui/input_key_names.hpp"
#include "tui/input_kitty.hpp"
#include "tui/input_params.hpp"

namespace plumo::tui::input {
namespace {

// "ESC [ 27 ; mods ; code ~" is xterm's modifyOtherKeys form.
constexpr int kModifyOtherKeys = 27;
// A paste end marker seen outside a paste gives no event, so it is neither typed nor named.
constexpr int kPasteEnd = 201;

struct TildeKey {
  int number;
  std::string_view name;
};

// "ESC [ n ~": VT220 editing keys and function keys, with rxvt's and the Linux console's
// home (1, 7) and end (4, 8).
constexpr std::array kTildeKeys{
    TildeKey{1, "home"}, TildeKey{2, "insert"}, TildeKey{3, "delete"}, TildeKey{4, "end"},
    TildeKey{5, "pgup"}, TildeKey{6, "pgdown"}, TildeKey{7, "home"},   TildeKey{8, "end"},
    TildeKey{11, "f1"},  TildeKey{12, "f2"},    TildeKey{13, "f3"},    TildeKey{14, "f4"},
    TildeKey{15, "f5"},  TildeKey{17, "f6"},    TildeKey{18, "f7"},    TildeKey{19, "f8"},
    TildeKey{20, "f9"},  TildeKey{21, "f10"},   TildeKey{23, "f11"},   TildeKey{24, "f12"},
};

// The final letter of "ESC [ 1 ; m x" and "ESC O x".
std::optional<std::string_view> letterKey(char final) {
  // Capital letters only; rxvtArrow handles the lower-case arrows separately.
  switch (final) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return std::nullopt;
  }
}

// rxvt's lower-case arrows: Shift after "ESC [", Ctrl after "ESC O".
std::optional<std::string_view> rxvtArrow(char final) {
  switch (final) {
    case 'a':
      return "up";
    case 'b':
      return "down";
    case 'c':
      return "right";
    case 'd':
      return "left";
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> tildeKey(int number) {
  for (const TildeKey& key : kTildeKeys) {
    if (key.number == number) return key.name;
  }
  return std::nullopt;
}

// Wraps a key in InputEvent and passes nullopt straight through.
std::optional<InputEvent> keyEvent(std::optional<KeyEvent> key) {
  if (!key) return std::nullopt;
  return InputEvent(std::move(*key));
}

// A named key with the modifier parameter (and kitty's event type) of field `field`.
std::optional<InputEvent> modifiedKey(std::string_view name, const SequenceParams& params,
                                      std::size_t field) {
  constexpr int kRelease = 3;
  // Kitty puts the event type in sub-value 1 of the modifier field; for example, "ESC [ 1 ; 5 : 3
  // A" is a release and gives nothing.
  if (params.get(field, 1, 1) == kRelease) return std::nullopt;
  // Example: "ESC [ 1 ; 5 A" has modifier 5 (bits 4, Ctrl) and gives "ctrl+up"; a missing field
  // counts as 1, giving plain "up".
  std::optional<Modifiers> mods = modifiersFromParam(params.get(field, 0, 1));
  if (!mods) return std::nullopt;
  return namedKey(name, *mods);
}

std::optional<InputEvent> reply(const SequenceParams& params, char final) {
  std::vector<int> values;
  // Only the first sub-value of each field is kept; an empty field gives kMissing.
  for (const std::vector<int>& field : params.fields) values.push_back(field.front());
  // Of the '?'-prefixed sequences, only final 'u' and 'c' become replies; all others are dropped.
  if (final == 'u') return TerminalReply{TerminalReply::Kind::KittyKeyboard, std::move(values)};
  if (final == 'c') {
    return TerminalReply{TerminalReply::Kind::PrimaryDeviceAttributes, std::move(values)};
  }
  return std::nullopt;
}

std::optional<InputEvent> tildeEvent(const SequenceParams& params) {
  int number = params.get(0);
  // Example: "ESC [ 27 ; 5 ; 97 ~" gives code 97 with Ctrl, which becomes "ctrl+a"; fewer than
  // three fields falls through to the tilde table.
  if (number == kModifyOtherKeys && params.size() >= 3) {
    return keyEvent(
        codedKeyEvent(CodedKey{.code = params.get(2), .modsParam = params.get(1, 0, 1)}));
  }
  if (number == kPasteEnd) return std::nullopt;
  std::optional<std::string_view> name = tildeKey(number);
  if (!name) return std::nullopt;
  // Example: "ESC [ 3 ; 2 ~" gives "shift+delete". Numbers missing from the table, such as 16 or
  // 22, give nothing.
  return modifiedKey(*name, params, 1);
}

// rxvt marks modified editing and function keys by the final byte instead of a parameter.
std::optional<InputEvent> rxvtModifiedTilde(const SequenceParams& params, Modifiers mods) {
  // rxvt sends no modifier parameter, so only a single field is accepted; for example, "ESC [ 3 ^"
  // gives "ctrl+delete".
  if (params.size() != 1) return std::nullopt;
  std::optional<std::string_view> name = tildeKey(params.get(0));
  if (!name) return std::nullopt;
  return namedKey(*name, mods);
}

}  // namespace

std::optional<InputEvent> csiEvent(std::string_view body, char final) {
  std::optional<SequenceParams> params = parseParams(body);
  if (!params) return std::nullopt;
  if (params->prefix == '?') return reply(*params, final);
  if (params->prefix != 0) return std::nullopt;

  // Letters are checked before the parameter count, so a bare "ESC [ A" gets the fallback modifier
  // 1 and gives "up".
  if (std::optional<std::string_view> name = letterKey(final)) {
    return modifiedKey(*name, *params, 1);
  }
  // rxvt arrows and focus reports are recognized only with no parameters; "ESC [ a" gives
  // "shift+up".
  if (params->size() == 0) {
    if (std::optional<std::string_view> arrow = rxvtArrow(final)) {
      return namedKey(*arrow, Modifiers{.shift = true});
    }
    if (final == 'I') return TerminalReply{TerminalReply::Kind::FocusIn, {}};
    if (final == 'O') return TerminalReply{TerminalReply::Kind::FocusOut, {}};
  }
  switch (final) {
    case 'u':
      return keyEvent(codedKeyEvent(kittyCodedKey(*params)));
    case '~':
      return tildeEvent(*params);
    case 'Z':
      // The whole name is the base, so it comes out as "shift+tab" with no modifiers set.
      return namedKey("shift+tab", Modifiers{});
    case '$':
      return rxvtModifiedTilde(*params, Modifiers{.shift = true});
    case '^':
      return rxvtModifiedTilde(*params, Modifiers{.ctrl = true});
    case '@':
      return rxvtModifiedTilde(*params, Modifiers{.ctrl = true, .shift = true});
    default:
      return std::nullopt;
  }
}

std::optional<InputEvent> ss3Event(std::string_view body, char final) {
  std::optional<SequenceParams> params = parseParams(body);
  // More than two fields cannot be a modified SS3 key.
  if (!params || params->prefix != 0 || params->size() > 2) return std::nullopt;
  // Old terminals put the modifier straight after "ESC O" ("ESC O 5 A"), newer ones second.
  std::size_t modsField = params->size() == 2 ? 1 : 0;

  // Example: "ESC O 5 A" has one field and reads the modifier from field 0; "ESC O 1 ; 5 A" reads
  // it from field 1. Both give "ctrl+up".
  if (std::optional<std::string_view> name = letterKey(final)) {
    return modifiedKey(*name, *params, modsField);
  }
  // The remaining SS3 finals take no parameters.
  if (params->size() != 0) return std::nullopt;
  if (std::optional<std::string_view> arrow = rxvtArrow(final)) {
    // Example: "ESC O a" gives "ctrl+up".
    return namedKey(*arrow, Modifiers{.ctrl = true});
  }
  // 'M' is the application keypad's Enter.
  if (final == 'M') return namedKey("enter", Modifiers{});
  // The application keypad: "ESC O p".."ESC O y" are the digits, the rest its operators.
  if (final >= 'p' && final <= 'y') return keyEvent(characterKey(U'0' + (final - 'p'), {}));
  // Pairs of a final byte and the character it types: 'j' '*', 'k' '+', 'l' ',', 'm' '-', 'n' '.',
  // 'o' '/', 'X' '='.
  constexpr std::string_view kOperators = "j*k+l,m-n.o/X=";
  for (std::size_t i = 0; i + 1 < kOperators.size(); i += 2) {
    if (kOperators[i] == final) return keyEvent(characterKey(kOperators[i + 1], {}));
  }
  return std::nullopt;
}

std::optional<InputEvent> linuxConsoleEvent(char final) {
  // Example: 'C' is 'A' + 2 and gives "f3"; finals outside 'A'..'E' give nothing.
  if (final < 'A' || final > 'E') return std::nullopt;
  return namedKey("f" + std::to_string(final - 'A' + 1), Modifiers{});
}

}  // namespace plumo::tui::input
