// Feeds arbitrary bytes to the stream decoder and checks what must hold for any input:
// the cut of the reads changes nothing, every decoded text is clean for the terminal, and the
// encoder writes each decoded message back so that it decodes to the same message.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "protocol/encoder.hpp"
#include "protocol/stream_decoder.hpp"
#include "text/utf8.hpp"

namespace {

using plumo::protocol::Message;
using plumo::protocol::StreamDecoder;

// Defaulted equality compares every decoded message and the final error, so a chunked run and a
// whole run are compared as one value.
struct Outcome {
  std::vector<Message> messages;
  std::optional<std::string> error;
  bool operator==(const Outcome&) const = default;
};

// The input is fed in pieces of `chunk` bytes, and every ready message is drained after each
// piece. The error is read once, at the end. With empty input nothing is fed and the outcome has
// no messages.
Outcome decodeInChunks(std::string_view input, std::size_t chunk) {
  StreamDecoder decoder;
  Outcome out;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    decoder.feed(input.substr(at, chunk));
    while (auto msg = decoder.next()) out.messages.push_back(std::move(*msg));
  }
  out.error = decoder.error();
  return out;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// Tab and newline are allowed only in message text. C0 controls, DEL and C1 (0x7F to 0x9F) are
// refused, as are the bidi embeddings and overrides U+202A to U+202E and the isolates U+2066 to
// U+2069.
bool isDrawable(char32_t cp, bool isMessageText) {
  if (isMessageText && (cp == '\n' || cp == '\t')) return true;
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  return !(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069);
}

void requireClean(std::string_view s, bool isMessageText = false) {
  require(plumo::text::isValidUtf8(s));
  plumo::text::forEachCodePoint(
      s, [&](char32_t cp, std::size_t, std::size_t) { require(isDrawable(cp, isMessageText)); });
}

// Every string field is checked, Text with line breaks allowed, and so are the fields of room and
// member entries. Nested messages are checked recursively.
void requireClean(const Message& m) {
  for (const auto* s :
       {&m.Type, &m.ID, &m.Login, &m.DisplayName, &m.Email, &m.From, &m.To, &m.Display, &m.Room,
        &m.Peer, &m.Password, &m.Time, &m.Owner, &m.OldName, &m.NewName, &m.NewPassword, &m.Code}) {
    requireClean(*s);
  }
  requireClean(m.Text, true);
  for (const auto& r : m.RoomsInfo)
    requireClean(r.Name), requireClean(r.Owner), requireClean(r.Peer);
  for (const auto& x : m.MemberList)
    requireClean(x.ID), requireClean(x.Login), requireClean(x.Display);
  for (const auto& nested : m.Messages) requireClean(nested);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a chunk size from 1 to 17 and the rest is the input. For example, byte 35
  // gives 35 % 17 + 1 = 2.
  const std::size_t chunk = data[0] % 17 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  // A chunk one byte longer than the input feeds it in a single piece, the reference that every
  // other cut must match.
  const Outcome whole = decodeInChunks(input, input.size() + 1);
  require(decodeInChunks(input, chunk) == whole);
  for (const auto& msg : whole.messages) {
    requireClean(msg);
    // Each message is encoded and decoded again, and must come back as exactly that one message
    // with no error.
    const Outcome again = decodeInChunks(plumo::protocol::encode(msg), 4096);
    require(!again.error && again.messages.size() == 1 && again.messages[0] == msg);
  }
  return 0;
}
