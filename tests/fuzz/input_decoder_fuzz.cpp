// Feeds arbitrary bytes to the input decoder in several chunkings and checks that it never
// crashes, that every event is well formed, that chunking does not change the result, and that
// expire() always moves the deadline past the time it was called with.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.hpp"
#include "tui/input_decoder.hpp"

namespace {

using plumo::tui::Clock;
using plumo::tui::InputDecoder;
using plumo::tui::InputEvent;
using plumo::tui::KeyEvent;
using Events = std::vector<InputEvent>;

// Small, so that short inputs reach the cut of an overlong paste.
constexpr std::size_t kPasteCap = 64;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A tiny deterministic generator for chunk sizes and pauses.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

bool typesOnlyCharacters(std::string_view s) {
  bool ok = true;
  plumo::text::forEachCodePoint(s, [&](char32_t cp, std::size_t, std::size_t) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ok = false;
  });
  return ok;
}

void checkKey(const KeyEvent& k) {
  require(!k.name.empty(), "name is empty");
  require(plumo::text::isValidUtf8(k.name), "name is not UTF-8");
  require(plumo::text::isValidUtf8(k.text), "text is not UTF-8");
  if (k.paste) {
    require(!k.text.empty(), "paste without text");
    require(k.name == "[" + k.text + "]", "paste name is not [text]");
    require(k.text.find('\r') == std::string::npos, "paste keeps a CR");
    require(plumo::text::codePointCount(k.text) <= kPasteCap, "paste exceeds the cap");
    return;
  }
  bool namedAlt = k.name.starts_with("alt+") || k.name.starts_with("ctrl+alt+");
  require(k.alt == namedAlt, "alt flag disagrees with the name");
  if (!k.text.empty()) {
    require(k.name.ends_with(k.text), "typed text is not the end of the name");
    require(plumo::text::codePointCount(k.text) == 1, "a key types more than one character");
    require(typesOnlyCharacters(k.text), "a key types a control character");
  }
}

void checkEvents(const Events& events) {
  for (const InputEvent& e : events) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) checkKey(*k);
  }
}

void append(Events& to, Events&& more) {
  for (InputEvent& e : more) to.push_back(std::move(e));
}

// All bytes at one instant, in chunks of the sizes `chunkSize` picks, then every deadline due.
template <class ChunkSize>
Events decodeAtOneInstant(std::string_view bytes, ChunkSize chunkSize) {
  InputDecoder decoder(kPasteCap);
  const Clock::time_point t0{};
  Events events;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t n = std::min(bytes.size() - at, chunkSize());
    append(events, decoder.feed(bytes.substr(at, n), t0));
    at += n;
  }
  append(events, decoder.expire(t0 + std::chrono::hours(1)));
  return events;
}

// Chunks with pauses between them, calling expire() whenever the deadline is due as a runtime
// would.
void decodeWithPauses(std::string_view bytes, Lcg rng) {
  InputDecoder decoder(kPasteCap);
  Clock::time_point now{};
  auto expireIfDue = [&] {
    std::optional<Clock::time_point> due = decoder.deadline();
    if (!due || now < *due) return;
    checkEvents(decoder.expire(now));
    std::optional<Clock::time_point> next = decoder.deadline();
    require(!next || *next > now, "deadline not moved past an expire");
  };
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + rng.next(12));
    checkEvents(decoder.feed(bytes.substr(at, n), now));
    at += n;
    now += rng.next(4) == 0 ? std::chrono::milliseconds(rng.next(1500))
                            : std::chrono::milliseconds(rng.next(60));
    expireIfDue();
  }
  now += std::chrono::hours(1);
  expireIfDue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t seed = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Events whole = decodeAtOneInstant(bytes, [] { return std::size_t{1} << 30; });
  checkEvents(whole);
  Events byteByByte = decodeAtOneInstant(bytes, [] { return std::size_t{1}; });
  require(byteByByte == whole, "byte-by-byte feeding changed the events");
  Lcg rng{seed};
  Events chunked = decodeAtOneInstant(bytes, [&] { return std::size_t{1} + rng.next(9); });
  require(chunked == whole, "chunked feeding changed the events");

  decodeWithPauses(bytes, Lcg{seed * 2654435761u});
  return 0;
}
