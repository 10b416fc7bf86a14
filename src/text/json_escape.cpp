/*
 * Writes a JSON string literal in one scan over the bytes. Runs that need no escaping are appended
 * whole, and only the characters the header lists are escaped.
 */
#include "text/json_escape.hpp"

#include "text/utf8.hpp"

namespace plumo::text {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, char32_t cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 0xF]);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t plainStart = 0;
  // Copies the pending unescaped run from plainStart up to upTo; plainStart moves past each
  // escaped character.
  auto flushPlain = [&](std::size_t upTo) { out.append(s.substr(plainStart, upTo - plainStart)); };
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&') {
      ++i;
      continue;
    }
    Decoded d = decodeAt(s, i);
    // An invalid sequence decodes as U+FFFD with length one. A real U+FFFD takes three bytes, and
    // a byte below 0x80 never decodes as invalid, so together these checks mark only a bad byte.
    const bool invalid = d.cp == kReplacement && d.len == 1 && b >= 0x80;
    if (!invalid && d.cp >= 0x80 && d.cp != 0x2028 && d.cp != 0x2029) {
      i += d.len;
      continue;
    }
    flushPlain(i);
    switch (d.cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (invalid) {
          out += "\uFFFD";
        } else {
          appendUnicodeEscape(out, d.cp);
        }
    }
    i += d.len;
    plainStart = i;
  }
  flushPlain(s.size());
  out.push_back('"');
}

}  // namespace plumo::text
