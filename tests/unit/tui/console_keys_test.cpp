/*
 * Checks that ConsoleKeys turns console key records into terminal-style KeyEvent names, or into
 * ConsoleSequenceText for characters that come with no virtual key. The table test feeds each
 * record to a fresh ConsoleKeys. The surrogate test keeps one object across feeds, because a
 * pending first half is held between calls, so its order of calls matters.
 */
#include "tui/console_keys.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace plumo::tui {

// PrintTo lets gtest show ConsoleInput variants in failure messages; it sits in plumo::tui so
// argument-dependent lookup finds it.
void PrintTo(const ConsoleInput& in, std::ostream* os) {
  if (const auto* k = std::get_if<KeyEvent>(&in)) {
    *os << "Key{name=\"" << k->name << "\" text=\"" << k->text << "\"" << (k->alt ? " alt" : "")
        << "}";
  } else {
    *os << "Sequence{" << ::testing::PrintToString(std::get<ConsoleSequenceText>(in).utf8) << "}";
  }
}

namespace {

using namespace console_state;
using Inputs = std::vector<ConsoleInput>;

constexpr std::uint32_t kCtrl = kLeftCtrl;
// AltGr arrives as right Alt plus left Ctrl, so this mask carries both bits.
constexpr std::uint32_t kAltGr = kRightAlt | kLeftCtrl;

// Builds a single press with repeat 1; state defaults to no modifiers.
ConsoleKeyRecord down(std::uint16_t vk, char16_t unit, std::uint32_t state = 0) {
  return ConsoleKeyRecord{
      .keyDown = true, .repeat = 1, .virtualKey = vk, .unit = unit, .controlKeys = state};
}

ConsoleInput key(std::string name) {
  return KeyEvent{.name = std::move(name), .text = {}};
}
ConsoleInput altKey(std::string name) {
  return KeyEvent{.name = std::move(name), .text = {}, .alt = true};
}
ConsoleInput typed(std::string ch) {
  return KeyEvent{.name = ch, .text = ch};
}
// Alt with a typed character keeps the character as text and prefixes the name with alt+.
ConsoleInput altTyped(std::string ch) {
  return KeyEvent{.name = "alt+" + ch, .text = ch, .alt = true};
}

struct Case {
  const char* what;
  ConsoleKeyRecord record;
  Inputs expected;
};

// Records as the console builds them: the virtual key, the UTF-16 unit it typed under the
// layout and modifiers, and the modifier bits.
TEST(ConsoleKeys, RecordsBecomeTheKeyNamesOfATerminal) {
  // The unit alone does not pick the key. ctrl+h and backspace both type 0x08 but differ by
  // virtual key, and under a Cyrillic layout ctrl+letter is named from the virtual key. A record
  // with virtual key 0 yields ConsoleSequenceText instead of a KeyEvent, and a repeat count of 3
  // yields three events.
  const Case cases[] = {
      {"arrow", down(0x26, 0), {key("up")}},
      {"ctrl+arrow", down(0x25, 0, kRightCtrl), {key("ctrl+left")}},
      {"shift+end", down(0x23, 0, kShift), {key("shift+end")}},
      {"alt+pgdown", down(0x22, 0, kLeftAlt), {altKey("alt+pgdown")}},
      {"f5", down(0x74, 0), {key("f5")}},
      {"f12", down(0x7B, 0), {key("f12")}},
      {"delete", down(0x2E, 0), {key("delete")}},
      {"enter", down(0x0D, u'\r'), {key("enter")}},
      {"ctrl+enter types a line feed", down(0x0D, u'\n', kCtrl), {key("ctrl+enter")}},
      {"tab", down(0x09, u'\t'), {key("tab")}},
      {"shift+tab", down(0x09, 0, kShift), {key("shift+tab")}},
      {"esc", down(0x1B, 0x1B), {key("esc")}},
      {"backspace types 0x08", down(0x08, 0x08), {key("backspace")}},
      {"alt+backspace", down(0x08, 0x08, kLeftAlt), {altKey("alt+backspace")}},
      {"ctrl+h types 0x08 too", down(0x48, 0x08, kCtrl), {key("ctrl+h")}},
      {"latin letter", down(0x4A, u'j'), {typed("j")}},
      {"capital", down(0x4A, u'J', kShift), {typed("J")}},
      {"cyrillic letter", down(0x51, u'й'), {typed("й")}},
      {"space", down(0x20, u' '), {typed(" ")}},
      {"digit", down(0x31, u'1'), {typed("1")}},
      {"alt+letter", down(0x4A, u'j', kLeftAlt), {altTyped("j")}},
      {"alt+cyrillic", down(0x51, u'й', kLeftAlt), {altTyped("й")}},
      {"alt+letter without a character", down(0x4A, 0, kLeftAlt), {altTyped("j")}},
      {"alt+space", down(0x20, u' ', kLeftAlt), {altTyped(" ")}},
      {"ctrl+letter", down(0x41, 0x01, kCtrl), {key("ctrl+a")}},
      {"ctrl+c", down(0x43, 0x03, kRightCtrl), {key("ctrl+c")}},
      {"ctrl+letter under a cyrillic layout", down(0x51, 0x11, kCtrl), {key("ctrl+q")}},
      {"ctrl+shift+letter", down(0x41, 0x01, kCtrl | kShift), {key("ctrl+A")}},
      {"ctrl+alt+letter", down(0x41, 0, kCtrl | kLeftAlt), {altKey("ctrl+alt+a")}},
      {"ctrl+space", down(0x20, 0, kCtrl), {key("ctrl+space")}},
      {"ctrl+digit", down(0x32, 0, kCtrl), {key("ctrl+2")}},
      {"ctrl+[ types ESC", down(0xDB, 0x1B, kCtrl), {key("esc")}},
      {"ctrl+\\", down(0xDC, 0x1C, kCtrl), {key("ctrl+\\")}},
      {"altgr types its character", down(0x51, u'@', kAltGr), {typed("@")}},
      {"character sent without a key", down(0xE7, u'ж'), {typed("ж")}},
      {"shift alone", down(0x10, 0, kShift), {}},
      {"ctrl alone", down(0x11, 0, kCtrl), {}},
      {"caps lock", down(0x14, 0), {}},
      {"released key", ConsoleKeyRecord{.keyDown = false, .virtualKey = 0x4A, .unit = u'j'}, {}},
      {"held key repeats",
       ConsoleKeyRecord{.repeat = 3, .virtualKey = 0x28},
       {key("down"), key("down"), key("down")}},
      {"character of a VT sequence", down(0, 0x1B), {ConsoleSequenceText{"\x1b"}}},
      {"pasted character without a key", down(0, u'щ'), {ConsoleSequenceText{"щ"}}},
      {"alt code on the release of alt",
       ConsoleKeyRecord{.keyDown = false, .virtualKey = 0x12, .unit = u'é'},
       {typed("é")}},
  };
  // A new ConsoleKeys per case keeps a held surrogate half from one case from reaching the next.
  for (const Case& c : cases) {
    ConsoleKeys keys;
    EXPECT_EQ(keys.feed(c.record), c.expected) << c.what;
  }
}

TEST(ConsoleKeys, ACharacterBeyondTheBasicPlaneComesWhenItsSecondHalfDoes) {
  ConsoleKeys keys;
  // A first surrogate half emits nothing until its second half arrives on a later feed.
  EXPECT_EQ(keys.feed(down(0xE7, 0xD83D)), Inputs{});
  EXPECT_EQ(keys.feed(down(0xE7, 0xDE00)), Inputs{typed("😀")});
  // A second half alone is no character, and an arrow after a lone first half is the arrow.
  EXPECT_EQ(keys.feed(down(0xE7, 0xDE00)), Inputs{});
  // A lone first half with no virtual key is held silently as well.
  EXPECT_EQ(keys.feed(down(0, 0xD83D)), Inputs{});
  EXPECT_EQ(keys.feed(down(0x26, 0)), Inputs{key("up")});
  // After the arrow the second half still yields nothing, so the held first half does not survive
  // a key in between.
  EXPECT_EQ(keys.feed(down(0, 0xDE00)), Inputs{});
}

}  // namespace
}  // namespace plumo::tui
