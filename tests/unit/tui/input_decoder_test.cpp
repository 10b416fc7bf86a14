/*
 * Checks that InputDecoder turns raw terminal bytes into KeyEvents, including Alt combos and
 * bracketed paste, and into TerminalReplies. Decoding tests go through expectDecodes, which runs
 * each case whole, split once at every position and byte by byte, all at t0, and then expires
 * every deadline, so the result cannot depend on where reads end. Timing tests drive one decoder
 * directly at chosen instants to fix when a lone ESC, half a character or an unended paste comes
 * out through deadline() and expire().
 */
#include "tui/input_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace plumo::tui {

// These PrintTo overloads live in plumo::tui so gtest finds them and prints KeyEvent and
// TerminalReply readably when a comparison fails.
void PrintTo(const KeyEvent& k, std::ostream* os) {
  *os << "Key{name=\"" << k.name << "\" text=\"" << k.text << "\"" << (k.alt ? " alt" : "")
      << (k.paste ? " paste" : "") << "}";
}

void PrintTo(const TerminalReply& r, std::ostream* os) {
  *os << "Reply{kind=" << static_cast<int>(r.kind) << " params=";
  for (int p : r.params) *os << p << ",";
  *os << "}";
}

namespace {

using namespace std::chrono_literals;
using Events = std::vector<InputEvent>;

// A default time point serves as a fixed start; only offsets from it matter in the tests.
const Clock::time_point t0{};

std::string esc(std::string_view rest) {
  return "\x1b" + std::string(rest);
}

InputEvent key(std::string name) {
  return KeyEvent{.name = std::move(name), .text = {}};
}
InputEvent altKey(std::string name) {
  return KeyEvent{.name = std::move(name), .text = {}, .alt = true};
}
InputEvent typed(std::string ch) {
  return KeyEvent{.name = ch, .text = ch};
}
InputEvent altTyped(std::string ch) {
  return KeyEvent{.name = "alt+" + ch, .text = ch, .alt = true};
}
InputEvent pasted(std::string text) {
  // A paste's name is its text in brackets, and the paste flag tells it apart from typed keys.
  return KeyEvent{.name = "[" + text + "]", .text = text, .alt = false, .paste = true};
}
InputEvent reply(TerminalReply::Kind kind, std::vector<int> params = {}) {
  return TerminalReply{kind, std::move(params)};
}

void append(Events& to, Events more) {
  for (InputEvent& e : more) to.push_back(std::move(e));
}

// Feeds `bytes` cut at `cuts`, all at one instant, then lets every deadline pass.
Events decodeInChunks(std::string_view bytes, const std::vector<std::size_t>& cuts,
                      std::size_t pasteCap = InputDecoder::kPasteCap) {
  // The paste cap is a constructor argument, so tests can use a small cap.
  InputDecoder decoder(pasteCap);
  Events events;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Every chunk is fed at the same instant t0, so no deadline passes between chunks.
    append(events, decoder.feed(bytes.substr(from, cut - from), t0));
    from = cut;
  }
  append(events, decoder.feed(bytes.substr(from), t0));
  // Expiring an hour later flushes whatever waits on a deadline, such as a trailing ESC or half a
  // character, and the expectations include those flushed events.
  append(events, decoder.expire(t0 + 1h));
  return events;
}

struct Case {
  std::string bytes;
  Events expected;
};

// The result must not depend on how the bytes are split between reads: each case is decoded
// whole, split in two at every position, and one byte at a time.
void expectDecodes(const std::vector<Case>& cases, std::size_t pasteCap = InputDecoder::kPasteCap) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(decodeInChunks(c.bytes, {}, pasteCap), c.expected) << "whole";
    // For a three-byte case this makes two runs, cut after byte 1 and after byte 2; everyByte then
    // holds {1, 2} and feeds one byte per call.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(decodeInChunks(c.bytes, {cut}, pasteCap), c.expected) << "split at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(decodeInChunks(c.bytes, everyByte, pasteCap), c.expected) << "byte by byte";
  }
}

TEST(InputDecoder, ControlBytesAndPlainCharacters) {
  // Control bytes map to ctrl+letter names, except that carriage return is enter, tab is tab and
  // DEL is backspace, while line feed and 0x08 stay ctrl+j and ctrl+h.
  expectDecodes({
      {"\r", {key("enter")}},
      {"\n", {key("ctrl+j")}},
      {"\t", {key("tab")}},
      {"\x7f", {key("backspace")}},
      {"\x08", {key("ctrl+h")}},
      {"\x01\x03\x16\x1a", {key("ctrl+a"), key("ctrl+c"), key("ctrl+v"), key("ctrl+z")}},
      {std::string(1, '\0'), {key("ctrl+space")}},
      {"\x1c\x1d\x1e\x1f", {key("ctrl+\\"), key("ctrl+]"), key("ctrl+^"), key("ctrl+_")}},
      {" ", {typed(" ")}},
      {"aQ", {typed("a"), typed("Q")}},
  });
}

TEST(InputDecoder, Utf8IsAssembledAndInvalidBytesBecomeReplacement) {
  // Each byte of a broken sequence is replaced on its own: two bytes of an unfinished three-byte
  // character give two replacements before x.
  expectDecodes({
      {"й", {typed("й")}},
      {"日本", {typed("日"), typed("本")}},
      {"😀", {typed("😀")}},
      {"\xff", {typed("\uFFFD")}},
      {"\xd0"
       "a",
       {typed("\uFFFD"), typed("a")}},
      {"\xe2\x82"
       "x",
       {typed("\uFFFD"), typed("\uFFFD"), typed("x")}},
      {"\xd0", {typed("\uFFFD")}},  // truncated at the end: given up at the deadline
      {"\xc2\x85"
       "a",
       {typed("a")}},  // a C1 control types nothing
  });
}

// ESC directly before a key or a complete sequence makes it an Alt combo, as esc(esc("[A")) is
// alt+up. When the second ESC only prefixes a plain character, the first ESC stands alone, as
// esc(esc("x")) is esc followed by alt+x.
TEST(InputDecoder, EscBeforeAKeyMeansAlt) {
  expectDecodes({
      {esc("j"), {altTyped("j")}},
      {esc("J"), {altTyped("J")}},
      {esc("й"), {altTyped("й")}},
      {esc(" "), {altTyped(" ")}},
      {esc("\r"), {altKey("alt+enter")}},
      {esc("\x7f"), {altKey("alt+backspace")}},
      {esc("\x01"), {altKey("ctrl+alt+a")}},
      {esc(esc("[A")), {altKey("alt+up")}},
      {esc(esc("[1;5D")), {altKey("ctrl+alt+left")}},
      {esc(esc("OP")), {altKey("alt+f1")}},
      {esc(""), {key("esc")}},
      {esc(esc("")), {key("esc"), key("esc")}},
      {esc(esc("x")), {key("esc"), altTyped("x")}},
  });
}

TEST(InputDecoder, CursorAndEditingKeysOfEveryTerminalFamily) {
  // Different encodings of the same key across terminal families give one name; CSI H, SS3 H, 1~
  // and 7~ all give home.
  expectDecodes({
      // xterm, normal and application cursor mode
      {esc("[A") + esc("[B") + esc("[C") + esc("[D"),
       {key("up"), key("down"), key("right"), key("left")}},
      {esc("OA") + esc("OD"), {key("up"), key("left")}},
      {esc("[H") + esc("[F") + esc("OH") + esc("OF"),
       {key("home"), key("end"), key("home"), key("end")}},
      {esc("[Z"), {key("shift+tab")}},
      // VT220, rxvt and the Linux console
      {esc("[2~") + esc("[3~") + esc("[5~") + esc("[6~"),
       {key("insert"), key("delete"), key("pgup"), key("pgdown")}},
      {esc("[1~") + esc("[4~") + esc("[7~") + esc("[8~"),
       {key("home"), key("end"), key("home"), key("end")}},
      // keypad in application mode
      {esc("OM") + esc("Op") + esc("Oy") + esc("Ok"),
       {key("enter"), typed("0"), typed("9"), typed("+")}},
  });
}

TEST(InputDecoder, FunctionKeys) {
  // F1 can arrive as SS3 P, as CSI 11~ or as [[A, and the tilde numbers are not contiguous, so 21~
  // is f10.
  expectDecodes({
      {esc("OP") + esc("OQ") + esc("OR") + esc("OS"), {key("f1"), key("f2"), key("f3"), key("f4")}},
      {esc("[11~") + esc("[15~") + esc("[17~") + esc("[21~") + esc("[23~") + esc("[24~"),
       {key("f1"), key("f5"), key("f6"), key("f10"), key("f11"), key("f12")}},
      {esc("[[A") + esc("[[E"), {key("f1"), key("f5")}},
  });
}

TEST(InputDecoder, ModifiersComposeInOneOrder) {
  // The modifier parameter is one plus a bit sum, and names always order ctrl, alt, shift. For
  // example 8 = 1 + shift 1 + alt 2 + ctrl 4 gives ctrl+alt+shift+up. Any alt bit also sets the
  // event's alt flag, and a modifier of 9 makes the key vanish while the following x still types.
  expectDecodes({
      {esc("[1;2A"), {key("shift+up")}},
      {esc("[1;3B"), {altKey("alt+down")}},
      {esc("[1;4C"), {altKey("alt+shift+right")}},
      {esc("[1;5D"), {key("ctrl+left")}},
      {esc("[1;6H"), {key("ctrl+shift+home")}},
      {esc("[1;7F"), {altKey("ctrl+alt+end")}},
      {esc("[1;8A"), {altKey("ctrl+alt+shift+up")}},
      {esc("[6;3~"), {altKey("alt+pgdown")}},
      {esc("[3;5~"), {key("ctrl+delete")}},
      {esc("[1;5P") + esc("[15;2~"), {key("ctrl+f1"), key("shift+f5")}},
      {esc("O2P") + esc("O5A"), {key("shift+f1"), key("ctrl+up")}},
      // rxvt marks modifiers with letters and final bytes
      {esc("[a") + esc("[d"), {key("shift+up"), key("shift+left")}},
      {esc("Oa") + esc("Oc"), {key("ctrl+up"), key("ctrl+right")}},
      {esc("[2$") + esc("[7$") + esc("[3^") + esc("[8^") + esc("[5@"),
       {key("shift+insert"), key("shift+home"), key("ctrl+delete"), key("ctrl+end"),
        key("ctrl+shift+pgup")}},
      // Super and Hyper belong to the desktop
      {esc("[1;9A") + "x", {typed("x")}},
  });
}

TEST(InputDecoder, KittyAndModifyOtherKeysReportKeysByCode) {
  // In the u form the first parameter is the key code, an optional colon part the shifted code,
  // the second parameter the modifiers and a third the produced text. Shift alone yields the typed
  // character, while ctrl yields a ctrl+ name using the shifted code, so 1084:1052;6 is ctrl+М.
  // The 27;mod;code~ form gives the same results. Events marked :3 produce nothing, and neither
  // does any other input in that case.
  expectDecodes({
      {esc("[13;5u"), {key("ctrl+enter")}},
      {esc("[1084;5u"), {key("ctrl+м")}},
      {esc("[1084;6u"), {key("ctrl+М")}},
      {esc("[1084:1052;6u"), {key("ctrl+М")}},
      {esc("[118;5u"), {key("ctrl+v")}},
      {esc("[106;3u"), {altTyped("j")}},
      {esc("[106;4u"), {altTyped("J")}},
      {esc("[97;2u") + esc("[49:33;2u"), {typed("A"), typed("!")}},
      {esc("[97u") + esc("[1081u"), {typed("a"), typed("й")}},
      {esc("[97;;65u"), {typed("A")}},
      {esc("[32;5u") + esc("[32u"), {key("ctrl+space"), typed(" ")}},
      {esc("[27u") + esc("[9;2u") + esc("[127;5u"),
       {key("esc"), key("shift+tab"), key("ctrl+backspace")}},
      {esc("[57414u") + esc("[57399u") + esc("[57417;5u"),
       {key("enter"), typed("0"), key("ctrl+left")}},
      {esc("[97;5:2u"), {key("ctrl+a")}},  // a repeat counts as a press
      {esc("[97;5:3u") + esc("[1;5:3A") + esc("[57441;2u") + esc("[97;9u"), {}},
      {esc("[27;5;13~"), {key("ctrl+enter")}},
      {esc("[27;5;1084~"), {key("ctrl+м")}},
      {esc("[27;2;65~"), {typed("A")}},
      {esc("[27;6;1052~"), {key("ctrl+М")}},
  });
}

TEST(InputDecoder, TerminalRepliesAndReports) {
  using Kind = TerminalReply::Kind;
  // Replies are told apart from keys by their private ? prefix or their final byte, and they carry
  // their numeric parameters in order.
  expectDecodes({
      {esc("[?1u"), {reply(Kind::KittyKeyboard, {1})}},
      {esc("[?0u"), {reply(Kind::KittyKeyboard, {0})}},
      {esc("[?62;22c"), {reply(Kind::PrimaryDeviceAttributes, {62, 22})}},
      {esc("[I") + esc("[O"), {reply(Kind::FocusIn), reply(Kind::FocusOut)}},
  });
}

TEST(InputDecoder, UnknownAndBrokenSequencesAreDroppedNotTyped) {
  // A hundred-digit parameter is dropped whole, and the following b still types.
  const std::string overlong = esc("[") + std::string(100, '1') + "A";
  // Mouse reports, unknown tilde codes, a stray paste end and unlisted device replies are dropped
  // silently. A sequence cut off by ESC or by a byte that cannot continue it is dropped, and that
  // byte is decoded afresh, so BEL after an unfinished CSI becomes ctrl+g.
  expectDecodes({
      {esc("[<0;10;5M") + esc("[<0;10;5m") + "a", {typed("a")}},
      {esc("[M !!") + "a", {typed("a")}},  // X10 mouse report
      {esc("[99~") + esc("[201~") + esc("[>1;10;0c") + esc("[?25;1$y") + "a", {typed("a")}},
      {esc("[1;2") + esc("[B"), {key("down")}},  // broken off by the next sequence
      {esc("[12") + esc("x"), {altTyped("x")}},
      {esc("[1;5\x07"), {key("ctrl+g")}},
      {esc("[") + "й", {typed("й")}},
      {esc("OE") + esc("O\x7f"), {key("backspace")}},
      {overlong + "b", {typed("b")}},
      {esc("[") + std::string(100, ';') + "\r", {key("enter")}},
      {"a" + esc("[A") + "b", {typed("a"), key("up"), typed("b")}},
  });
}

TEST(InputDecoder, BracketedPasteIsOneEvent) {
  // Inside a paste, CR LF and lone CR become LF, invalid bytes become U+FFFD, escapes and control
  // bytes stay as text, and an empty paste emits no event.
  expectDecodes({
      {esc("[200~hello world") + esc("[201~"), {pasted("hello world")}},
      {esc("[200~a\r\nb\rc\nd") + esc("[201~"), {pasted("a\nb\nc\nd")}},
      {esc("[200~при\xff") + esc("[201~"), {pasted("при\uFFFD")}},
      {esc("[200~") + esc("[A\x03") + esc("[201~"), {pasted(esc("[A\x03"))}},
      {"x" + esc("[200~й") + esc("[201~y"), {typed("x"), pasted("й"), typed("y")}},
      {esc("[200~") + esc("[201~") + "z", {typed("z")}},  // empty paste
  });
}

TEST(InputDecoder, PasteOverTheCapIsCutAtACharacterAndTheRestDecoded) {
  // With a cap of 8, text past the cap is decoded as ordinary input after the paste event. The cut
  // falls before a character that would cross the cap: 0123456 plus the two-byte й would need 9
  // bytes, so the paste stops at 7.
  expectDecodes(
      {
          {esc("[200~0123456789") + esc("[201~"), {pasted("01234567"), typed("8"), typed("9")}},
          {esc("[200~01234567") + esc("[201~x"), {pasted("01234567"), typed("x")}},
          {esc("[200~0123456йz") + esc("[201~"), {pasted("0123456"), typed("й"), typed("z")}},
      },
      8);
}

TEST(InputDecoder, PasteCapHoldsAMebibyte) {
  const std::string exact(InputDecoder::kPasteCap, 'x');
  // With exactly kPasteCap bytes, the end marker still closes the paste as one event.
  EXPECT_EQ(decodeInChunks(esc("[200~") + exact + esc("[201~"), {}), Events{pasted(exact)});

  // With no end marker, bytes past the cap come out as typed keys after the paste.
  Events over = decodeInChunks(esc("[200~") + exact + "yz", {});
  EXPECT_EQ(over, (Events{pasted(exact), typed("y"), typed("z")}));
}

TEST(InputDecoderTiming, LoneEscWaitsForItsDeadline) {
  InputDecoder d;
  // A lone ESC yields nothing yet and sets a deadline kEscDelay later.
  EXPECT_TRUE(d.feed(esc(""), t0).empty());
  EXPECT_EQ(d.deadline(), t0 + InputDecoder::kEscDelay);
  // One millisecond early nothing comes out; at the deadline exactly, ESC becomes a key and the
  // deadline clears.
  EXPECT_TRUE(d.expire(t0 + InputDecoder::kEscDelay - 1ms).empty());
  EXPECT_EQ(d.expire(t0 + InputDecoder::kEscDelay), Events{key("esc")});
  EXPECT_EQ(d.deadline(), std::nullopt);
  EXPECT_EQ(d.feed("j", t0 + 1s), Events{typed("j")});
}

TEST(InputDecoderTiming, ByteBeforeTheDeadlineMakesEscAPrefix) {
  InputDecoder d;
  d.feed(esc(""), t0);
  // This relies on kEscDelay being longer than 30 ms.
  EXPECT_EQ(d.feed("j", t0 + 30ms), Events{altTyped("j")});
  EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(InputDecoderTiming, ByteAfterTheDeadlineIsAKeyOfItsOwnEvenWithoutExpire) {
  InputDecoder d;
  d.feed(esc(""), t0);
  // A feed at or past the deadline first releases what was held, so no expire call is needed; an
  // open paste closes the same way at kPasteIdle.
  EXPECT_EQ(d.feed("j", t0 + InputDecoder::kEscDelay), (Events{key("esc"), typed("j")}));

  d.feed(esc("[200~abc"), t0);
  EXPECT_EQ(d.feed("x", t0 + InputDecoder::kPasteIdle), (Events{pasted("abc"), typed("x")}));
}

TEST(InputDecoderTiming, StartedSequenceNeverTimesOutIntoText) {
  InputDecoder d;
  // Once ESC [ has begun a CSI no deadline is set, and expire never turns the partial bytes into
  // keys; the next byte completes it however late.
  EXPECT_TRUE(d.feed(esc("[1;5"), t0).empty());
  EXPECT_EQ(d.deadline(), std::nullopt);
  EXPECT_TRUE(d.expire(t0 + 10s).empty());
  EXPECT_EQ(d.feed("D", t0 + 20s), Events{key("ctrl+left")});

  d.feed(esc(""), t0);
  // ESC O also counts as a started sequence, so the deadline the ESC set is cleared.
  d.feed("O", t0 + 10ms);
  EXPECT_EQ(d.deadline(), std::nullopt);
  EXPECT_EQ(d.feed("P", t0 + 5s), Events{key("f1")});
}

TEST(InputDecoderTiming, HeldCharacterStartIsGivenUpAtTheDeadline) {
  InputDecoder d;
  // An incomplete UTF-8 lead byte sets the same kEscDelay deadline as ESC; its continuation byte
  // arriving before then completes the character.
  d.feed("\xd0", t0);
  EXPECT_EQ(d.deadline(), t0 + InputDecoder::kEscDelay);
  EXPECT_EQ(d.feed("\xb9", t0 + 10ms), Events{typed("й")});

  d.feed("\xd0", t0 + 1s);
  // At expiry the held lead byte becomes one U+FFFD.
  EXPECT_EQ(d.expire(t0 + 2s), Events{typed("\uFFFD")});
}

TEST(InputDecoderTiming, UnendedPasteClosesAfterASecondWithoutBytes) {
  InputDecoder d;
  EXPECT_TRUE(d.feed(esc("[200~abc"), t0).empty());
  EXPECT_EQ(d.deadline(), t0 + InputDecoder::kPasteIdle);
  // Each chunk moves the paste deadline to kPasteIdle after that chunk's time.
  EXPECT_TRUE(d.feed("def" + esc("[20"), t0 + 500ms).empty());
  EXPECT_EQ(d.deadline(), t0 + 500ms + InputDecoder::kPasteIdle);
  // At 1400 ms, 900 ms after the last bytes, the paste is still open, so kPasteIdle must be over
  // 900 ms; closing at 1500 ms needs it to be at most 1000.
  EXPECT_TRUE(d.expire(t0 + 1400ms).empty());
  // The start of an end marker that never finished is no text.
  EXPECT_EQ(d.expire(t0 + 1500ms), Events{pasted("abcdef")});
  EXPECT_EQ(d.deadline(), std::nullopt);
  EXPECT_EQ(d.feed("x", t0 + 2s), Events{typed("x")});
}

}  // namespace
}  // namespace plumo::tui
