/*
 * Builds double-quoted log text one decoded code point at a time. Each code point takes the first
 * form that applies: an invalid byte as \xHH, a short escape, printable text as its own bytes, and
 * otherwise a hex escape sized to its value.
 */
#include "text/quote.hpp"

#include <cstdio>

#include "text/unicode_data.hpp"
#include "text/utf8.hpp"

namespace plumo::text {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[16];
  // %0*x pads to `digits` hex digits; the longest result, "\U" and eight digits, fits the 16-byte
  // buffer.
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
  out += buf;
}

const char* shortEscape(char32_t cp) {
  switch (cp) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

}  // namespace

bool isPrintable(char32_t cp) {
  // A space is category Zs, which the switch rejects, so it is accepted here. Other separators,
  // controls, formats, surrogates, private use and unassigned code points return false.
  if (cp == ' ') return true;
  using enum ucd::Category;
  switch (ucd::category(cp)) {
    case Lu:
    case Ll:
    case Lt:
    case Lm:
    case Lo:
    case Mn:
    case Mc:
    case Me:
    case Nd:
    case Nl:
    case No:
    case Pc:
    case Pd:
    case Ps:
    case Pe:
    case Pi:
    case Pf:
    case Po:
    case Sm:
    case Sc:
    case Sk:
    case So:
      return true;
    default:
      return false;
  }
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decodeAt(s, i);
    // The raw byte value is printed, not U+FFFD; a valid U+FFFD has length three and goes on to
    // the later checks.
    if (d.cp == kReplacement && d.len == 1) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
    } else if (const char* esc = shortEscape(d.cp)) {
      out += esc;
    } else if (isPrintable(d.cp)) {
      out.append(s.substr(i, d.len));
    } else if (d.cp < ' ' || d.cp == 0x7F) {
      appendHex(out, "\\x", d.cp, 2);
    } else if (d.cp < 0x10000) {
      appendHex(out, "\\u", d.cp, 4);
    } else {
      appendHex(out, "\\U", d.cp, 8);
    }
    i += d.len;
  }
  out += '"';
  return out;
}

}  // namespace plumo::text
