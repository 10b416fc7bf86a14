#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plumo::text {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t cp;      // U+FFFD for an invalid sequence
  std::size_t len;  // bytes consumed; an invalid sequence consumes exactly one byte
};

// Decodes the code point that starts at byte `pos` of `s` (pos < s.size()).
// Overlong forms, surrogates and values past U+10FFFF are invalid.
Decoded decodeAt(std::string_view s, std::size_t pos);

void appendUtf8(std::string& out, char32_t cp);
std::string encodeUtf8(char32_t cp);

bool isValidUtf8(std::string_view s);
// Every invalid byte becomes U+FFFD; valid text is returned unchanged.
std::string toValidUtf8(std::string_view s);

std::u32string toCodePoints(std::string_view s);
std::string fromCodePoints(std::u32string_view cps);

// Length in code points (an invalid byte counts as one).
std::size_t codePointCount(std::string_view s);

// Byte offset of code point `index` (clamped to s.size()).
std::size_t byteOffsetOfCodePoint(std::string_view s, std::size_t index);

// The first `count` code points of `s`.
std::string_view firstCodePoints(std::string_view s, std::size_t count);

// Calls fn(cp, byteOffset, byteLength) for every code point.
template <class Fn>
void forEachCodePoint(std::string_view s, Fn&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decodeAt(s, i);
    fn(d.cp, i, d.len);
    i += d.len;
  }
}

}  // namespace plumo::text
