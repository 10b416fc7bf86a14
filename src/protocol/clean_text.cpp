#include "protocol/clean_text.hpp"

#include <string_view>

#include "text/utf8.hpp"

namespace plumo::protocol {

namespace {

bool isBidiControl(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool isControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Byte-level test for the first place that may need a change; almost all text has none and
// is left untouched.
std::size_t firstSuspect(std::string_view s, LineBreaks breaks) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = at(i);
    if (b < 0x20) {
      if (breaks == LineBreaks::Keep && (b == '\n' || b == '\t')) continue;
      return i;
    }
    if (b == 0x7F || b == 0xC2 || b == 0xE2) return i;  // DEL, C1 lead byte, bidi lead byte
  }
  return std::string_view::npos;
}

}  // namespace

void cleanText(std::string& s, LineBreaks breaks) {
  const std::size_t start = firstSuspect(s, breaks);
  if (start == std::string_view::npos) return;

  const std::string_view in(s);
  std::string out(in.substr(0, start));
  out.reserve(s.size());
  const bool keep = breaks == LineBreaks::Keep;
  for (std::size_t i = start; i < in.size();) {
    const text::Decoded d = text::decodeAt(in, i);
    i += d.len;
    if (d.cp == '\r' && i < in.size() && in[i] == '\n') continue;  // the line feed stands for both
    if (d.cp == '\n' || d.cp == '\r') {
      out.push_back(keep ? '\n' : ' ');
    } else if (d.cp == '\t') {
      out.push_back(keep ? '\t' : ' ');
    } else if (isControl(d.cp)) {
      text::appendUtf8(out, text::kReplacement);
    } else if (!isBidiControl(d.cp)) {
      text::appendUtf8(out, d.cp);
    }
  }
  s = std::move(out);
}

}  // namespace plumo::protocol
