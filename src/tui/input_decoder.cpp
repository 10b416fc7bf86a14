#include "tui/input_decoder.hpp"

#include <algorithm>
#include <string>

#include "text/utf8.hpp"
#include "tui/ansi.hpp"
#include "tui/input_key_names.hpp"
#include "tui/input_sequences.hpp"

namespace plumo::tui {
namespace {

using input::characterKey;
using input::controlKey;
using input::Modifiers;

constexpr std::string_view kPasteEndMarker = "\x1b[201~";

// The outcome of decoding the bytes at the front of the input.
struct Scan {
  enum class Kind {
    Incomplete,  // more bytes are needed before anything can be decided
    Done,        // `length` bytes make `event`, or nothing when event is empty
    PasteStart,  // `length` bytes open a bracketed paste
    Overlong,    // `length` bytes open a sequence too long to be a key; drop up to its end
  };

  Kind kind = Kind::Incomplete;
  std::size_t length = 0;
  std::optional<InputEvent> event;
};

Scan done(std::size_t length, std::optional<InputEvent> event = std::nullopt) {
  return Scan{Scan::Kind::Done, length, std::move(event)};
}

bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}
bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// True when `in` is the start of a multi-byte character whose remaining bytes have not come yet.
bool awaitsMoreOfCharacter(std::string_view in) {
  auto lead = static_cast<unsigned char>(in.front());
  std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 1;
  if (in.size() >= length) return false;
  for (std::size_t i = 1; i < in.size(); ++i) {
    if (!isContinuation(static_cast<unsigned char>(in[i]))) return false;
  }
  return true;
}

// A typed character at byte `at`; invalid bytes type U+FFFD, C1 controls type nothing.
Scan scanCharacter(std::string_view in, std::size_t at, bool flush, bool alt) {
  if (!flush && awaitsMoreOfCharacter(in.substr(at))) return Scan{};
  text::Decoded decoded = text::decodeAt(in, at);
  std::optional<KeyEvent> key = characterKey(decoded.cp, Modifiers{.alt = alt});
  if (!key) return done(at + decoded.len);
  return done(at + decoded.len, std::move(*key));
}

// rxvt ends Shift+editing keys with '$' ("ESC [ 3 $"); elsewhere '$' is an intermediate byte.
bool isRxvtShiftBody(std::string_view body) {
  return !body.empty() && body.find_first_not_of("0123456789") == std::string_view::npos;
}

// "ESC [ ...": parameters and intermediates, then one final byte.
Scan scanCsi(std::string_view in) {
  if (in.size() < 3) return Scan{};
  if (in[2] == '[') {  // the Linux console's F1..F5
    if (in.size() < 4) return Scan{};
    auto b = static_cast<unsigned char>(in[3]);
    if (b < 0x20 || b > 0x7E) return done(3);
    return done(4, input::linuxConsoleEvent(in[3]));
  }
  if (in[2] == 'M') {  // an X10 mouse report carries three raw bytes
    constexpr std::size_t kMouseReport = 6;
    return in.size() < kMouseReport ? Scan{} : done(kMouseReport);
  }
  for (std::size_t i = 2;; ++i) {
    if (i >= InputDecoder::kMaxSequence) return Scan{Scan::Kind::Overlong, i, std::nullopt};
    if (i >= in.size()) return Scan{};
    auto b = static_cast<unsigned char>(in[i]);
    std::string_view body = in.substr(2, i - 2);
    bool final = isFinal(b) || (b == '$' && isRxvtShiftBody(body));
    if (final) {
      if (body == "200" && b == '~') return Scan{Scan::Kind::PasteStart, i + 1, std::nullopt};
      return done(i + 1, input::csiEvent(body, in[i]));
    }
    if (!isParameterOrIntermediate(b)) return done(i);  // broken off: drop what came so far
  }
}

// "ESC O ...": optional modifier parameters, then one final byte.
Scan scanSs3(std::string_view in) {
  for (std::size_t i = 2;; ++i) {
    if (i >= InputDecoder::kMaxSequence) return Scan{Scan::Kind::Overlong, i, std::nullopt};
    if (i >= in.size()) return Scan{};
    auto b = static_cast<unsigned char>(in[i]);
    if (isFinal(b)) return done(i + 1, input::ss3Event(in.substr(2, i - 2), in[i]));
    if (b < 0x30 || b > 0x3F) return done(i);
  }
}

Scan scanSequence(std::string_view in) {
  return in[1] == '[' ? scanCsi(in) : scanSs3(in);
}

bool opensSequence(std::string_view in, std::size_t at) {
  return in.size() > at + 1 && in[at] == ansi::kEsc && (in[at + 1] == '[' || in[at + 1] == 'O');
}

// "ESC ESC [ ..." is a sequence with Alt held.
Scan scanAltSequence(std::string_view in) {
  Scan scan = scanSequence(in.substr(1));
  if (scan.kind == Scan::Kind::Incomplete) return scan;
  ++scan.length;
  if (scan.event && std::holds_alternative<KeyEvent>(*scan.event)) {
    scan.event = input::withAlt(std::get<KeyEvent>(std::move(*scan.event)));
  }
  return scan;
}

// ESC alone is the Esc key once `flush` says no more bytes came in time; followed by a key it
// is that key with Alt held.
Scan scanEscape(std::string_view in, bool flush) {
  if (in.size() == 1) return flush ? done(1, controlKey(0x1B, false)) : Scan{};
  if (opensSequence(in, 0)) return scanSequence(in);
  auto next = static_cast<unsigned char>(in[1]);
  if (next == ansi::kEsc) {
    if (opensSequence(in, 1)) return scanAltSequence(in);
    if (in.size() == 2 && !flush) return Scan{};
    return done(1, controlKey(0x1B, false));  // Esc pressed twice
  }
  if (next < 0x20 || next == 0x7F) return done(2, controlKey(next, true));
  return scanCharacter(in, 1, flush, true);
}

Scan scanOne(std::string_view in, bool flush) {
  auto b = static_cast<unsigned char>(in.front());
  if (b == ansi::kEsc) return scanEscape(in, flush);
  if (b < 0x20 || b == 0x7F) return done(1, controlKey(b, false));
  return scanCharacter(in, 0, flush, false);
}

// Pasted text keeps its line breaks as "\n" whatever the terminal sent.
std::string pasteText(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      s += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else {
      s += raw[i];
    }
  }
  return text::toValidUtf8(s);
}

// Where a paste over the cap is cut: at the cap, moved back to the start of a character.
std::size_t cutPoint(std::string_view raw, std::size_t cap) {
  for (std::size_t back = 0; back < 4 && back <= cap; ++back) {
    if (!isContinuation(static_cast<unsigned char>(raw[cap - back]))) return cap - back;
  }
  return cap;
}

// The length of the longest start of the end marker that `raw` ends with.
std::size_t partialMarkerAtEnd(std::string_view raw) {
  for (std::size_t n = std::min(raw.size(), kPasteEndMarker.size() - 1); n > 0; --n) {
    if (raw.ends_with(kPasteEndMarker.substr(0, n))) return n;
  }
  return 0;
}

}  // namespace

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes, Clock::time_point now) {
  // Bytes that come after the deadline never join what was held before it, even when the
  // caller is late to call expire().
  std::vector<InputEvent> out = expire(now);
  if (bytes.empty()) return out;
  if (paste_) paste_->lastByte = now;
  pending_.append(bytes);
  decodePending(false, now, out);
  heldSince_ = holdsUndecidedBytes() ? std::optional(now) : std::nullopt;
  return out;
}

std::optional<Clock::time_point> InputDecoder::deadline() const {
  if (paste_) return paste_->lastByte + kPasteIdle;
  if (heldSince_) return *heldSince_ + kEscDelay;
  return std::nullopt;
}

std::vector<InputEvent> InputDecoder::expire(Clock::time_point now) {
  std::vector<InputEvent> out;
  std::optional<Clock::time_point> due = deadline();
  if (!due || now < *due) return out;
  if (paste_) closePaste(out);
  decodePending(true, now, out);
  heldSince_.reset();
  return out;
}

void InputDecoder::decodePending(bool flush, Clock::time_point now, std::vector<InputEvent>& out) {
  std::size_t pos = 0;
  for (;;) {
    if (paste_) {
      paste_->raw.append(pending_, pos);
      pending_.clear();
      pos = 0;
      if (!tryEndPaste(out)) return;  // the rest of a paste ends up in pending_
      continue;
    }
    std::string_view in = std::string_view(pending_).substr(pos);
    if (discarding_) {
      pos += skipDiscarded(in);
      if (discarding_) break;
      continue;
    }
    if (in.empty()) break;
    Scan scan = scanOne(in, flush);
    if (scan.kind == Scan::Kind::Incomplete) break;
    pos += scan.length;
    if (scan.event) out.push_back(std::move(*scan.event));
    if (scan.kind == Scan::Kind::PasteStart) paste_ = Paste{.raw = {}, .lastByte = now};
    if (scan.kind == Scan::Kind::Overlong) discarding_ = true;
  }
  pending_.erase(0, pos);
}

// A lone ESC and the first bytes of a character wait for a deadline; a started sequence
// ("ESC [", "ESC O") waits for its final byte without one.
bool InputDecoder::holdsUndecidedBytes() const {
  if (pending_.empty() || paste_ || discarding_) return false;
  return !opensSequence(pending_, 0) && !opensSequence(pending_, 1);
}

std::size_t InputDecoder::skipDiscarded(std::string_view in) {
  for (std::size_t n = 0; n < in.size(); ++n) {
    auto b = static_cast<unsigned char>(in[n]);
    if (isParameterOrIntermediate(b)) continue;
    discarding_ = false;
    return isFinal(b) ? n + 1 : n;
  }
  return in.size();
}

// Ends the paste at its end marker, or cuts it at the cap when the marker does not come within
// it; the bytes after either go back to ordinary decoding.
bool InputDecoder::tryEndPaste(std::vector<InputEvent>& out) {
  std::string_view raw = paste_->raw;
  std::size_t marker = raw.find(kPasteEndMarker, paste_->searched);
  if (marker != std::string_view::npos && marker <= pasteCap_) {
    endPaste(marker, marker + kPasteEndMarker.size(), out);
    return true;
  }
  if (raw.size() >= pasteCap_ + kPasteEndMarker.size()) {
    std::size_t cut = cutPoint(raw, pasteCap_);
    endPaste(cut, cut, out);
    return true;
  }
  paste_->searched = raw.size() - std::min(raw.size(), kPasteEndMarker.size() - 1);
  return false;
}

// A paste whose end marker did not come in time: what arrived is the text, up to the cap, less
// the start of an end marker that never finished.
void InputDecoder::closePaste(std::vector<InputEvent>& out) {
  std::string_view raw = paste_->raw;
  if (raw.size() > pasteCap_) {
    std::size_t cut = cutPoint(raw, pasteCap_);
    endPaste(cut, cut, out);
  } else {
    endPaste(raw.size() - partialMarkerAtEnd(raw), raw.size(), out);
  }
}

void InputDecoder::endPaste(std::size_t contentEnd, std::size_t restFrom,
                            std::vector<InputEvent>& out) {
  std::string raw = std::move(paste_->raw);
  paste_.reset();
  std::string text = pasteText(std::string_view(raw).substr(0, contentEnd));
  if (!text.empty()) {
    out.push_back(KeyEvent{.name = "[" + text + "]", .text = text, .alt = false, .paste = true});
  }
  pending_ = raw.substr(restFrom);
}

}  // namespace plumo::tui
