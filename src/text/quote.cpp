#include "text/quote.hpp"

#include <utf8proc.h>

#include <cstdio>

#include "text/utf8.hpp"

namespace plumo::text {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[16];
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
  if (cp == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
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
