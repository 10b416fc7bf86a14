/*
 * Decodes and encodes UTF-8 by hand. Every scan here goes through decodeAt, which reports each bad
 * byte as U+FFFD of length one, so a scan resumes at the very next byte. appendUtf8 is the single
 * encoder and never writes invalid bytes.
 */
#include "text/utf8.hpp"

namespace plumo::text {

namespace {

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

Decoded decodeAt(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[pos + k]); };
  const std::size_t left = s.size() - pos;
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};

  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads from 0xF5 up would
  // exceed U+10FFFF, so they fall to the invalid case.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  // A sequence cut off by the end of the text is invalid, and only its lead byte is consumed.
  if (left < len) return {kReplacement, 1};
  for (std::size_t k = 1; k < len; ++k) {
    // A byte that is not a continuation makes the sequence invalid; that byte is decoded afresh as
    // the next lead.
    if (!isContinuation(byte(k))) return {kReplacement, 1};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // The min check rejects overlong forms: E0 80 80 assembles 0, which is below 0x800. F4 90 80 80
  // assembles 0x110000, which is past the limit.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, len};
}

void appendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF cannot be encoded, so they are written as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encodeUtf8(char32_t cp) {
  std::string out;
  appendUtf8(out, cp);
  return out;
}

bool isValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decodeAt(s, i);
    // Only U+FFFD with length one marks a bad byte; an encoded U+FFFD is three bytes and is valid.
    if (d.cp == kReplacement && d.len == 1) return false;
    i += d.len;
  }
  return true;
}

std::string toValidUtf8(std::string_view s) {
  // Valid input is copied as it is, so the common case skips re-encoding.
  if (isValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  forEachCodePoint(s, [&](char32_t cp, std::size_t, std::size_t) { appendUtf8(out, cp); });
  return out;
}

std::u32string toCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  forEachCodePoint(s, [&](char32_t cp, std::size_t, std::size_t) { out.push_back(cp); });
  return out;
}

std::string fromCodePoints(std::u32string_view cps) {
  std::string out;
  // Reserves one byte per code point; non-ASCII code points grow the string further.
  out.reserve(cps.size());
  for (char32_t cp : cps) appendUtf8(out, cp);
  return out;
}

std::size_t codePointCount(std::string_view s) {
  std::size_t n = 0;
  forEachCodePoint(s, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

std::size_t byteOffsetOfCodePoint(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  // Each step moves past one code point or one invalid byte. The loop stops at s.size(), so an
  // index past the end yields s.size().
  for (; i < s.size() && index > 0; --index) i += decodeAt(s, i).len;
  return i;
}

std::string_view firstCodePoints(std::string_view s, std::size_t count) {
  return s.substr(0, byteOffsetOfCodePoint(s, count));
}

}  // namespace plumo::text
