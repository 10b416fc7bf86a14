/*
 * Finds http and https addresses in message text and wraps each one in a terminal hyperlink
 * sequence, copying all other text unchanged. linkify scans byte by byte. schemeLength and
 * startsAddress decide where an address may begin, endsAddress decides where it stops, and
 * withoutTrailingPunctuation trims sentence punctuation from its tail. The trimmed address is
 * shown as written, while cleanedAddress percent-encodes it for the sequence's target. Text
 * between addresses is appended in one piece, starting from the last copied position.
 */
#include "app/chat/links.hpp"

#include <algorithm>
#include <cctype>

#include "fmt/format.h"

namespace plumo {

namespace {

bool startsWithFolded(std::string_view text, std::size_t at, std::string_view prefix) {
  // Callers keep `at` below text.size(), so the subtraction cannot wrap. Only the text is
  // lower-cased, so prefixes must be passed in lower case.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

// The scheme at `at`, with what follows it, or 0.
std::size_t schemeLength(std::string_view text, std::size_t at) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (startsWithFolded(text, at, scheme)) return scheme.size();
  }
  return 0;
}

// An address does not start inside a Latin word ("xhttp://"); after any other character
// (quotes such as «, brackets, letters of other scripts) it may.
bool startsAddress(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const auto before = static_cast<unsigned char>(text[at - 1]);
  // Bytes from 0x80 up belong to multibyte UTF-8 characters, so any non-ASCII character before the
  // scheme lets an address start.
  return before >= 0x80 || (!std::isalnum(before) && before != '_');
}

bool endsAddress(unsigned char c) {
  return c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '`';
}

// Closing quotes and the ellipsis, which end a sentence or a quotation after an address.
constexpr std::string_view kClosingMarks[] = {"»", "”", "’", "…"};

// Trailing characters that end a sentence rather than the address.
std::size_t withoutTrailingPunctuation(std::string_view address) {
  std::size_t end = address.size();
  while (end > 0) {
    const char c = address[end - 1];
    const std::string_view kept = address.substr(0, end);
    const auto mark = std::find_if(std::begin(kClosingMarks), std::end(kClosingMarks),
                                   [&](std::string_view m) { return kept.ends_with(m); });
    if (mark != std::end(kClosingMarks)) {
      // Closing marks are several bytes long, so they are matched as whole strings before any
      // single-byte test could split one.
      end -= mark->size();
    } else if (std::string_view(".,;:!?'*").find(c) != std::string_view::npos) {
      --end;
    } else if (c == ')' || c == ']') {
      const char open = c == ')' ? '(' : '[';
      const auto opened = std::count(kept.begin(), kept.end(), open);
      const auto closed = std::count(kept.begin(), kept.end(), c);
      if (closed <= opened) break;
      --end;
    } else {
      break;
    }
  }
  return end;
}

bool allowedInUrl(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

std::string cleanedAddress(std::string_view address) {
  std::string out;
  for (char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    // Every byte outside the allowed set, each byte of a non-ASCII character included, becomes %XX
    // in upper-case hex.
    out += allowedInUrl(c) ? std::string(1, ch) : fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

std::string linkify(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  // `at` jumps past each link it makes, so a scheme inside an address already linked is not
  // matched again.
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t scheme = schemeLength(text, at);
    if (scheme == 0 || !startsAddress(text, at)) continue;
    std::size_t end = at + scheme;
    while (end < text.size() && !endsAddress(static_cast<unsigned char>(text[end]))) ++end;
    end = at + withoutTrailingPunctuation(text.substr(at, end - at));
    if (end <= at + scheme) continue;
    const std::string_view address = text.substr(at, end - at);
    out.append(text.substr(copied, at - copied));
    out.append("\x1b]8;;").append(cleanedAddress(address)).append("\x1b\\");
    out.append(address);
    out.append(kLinkEnd);
    copied = end;
    // The loop's ++at then resumes exactly at `end`.
    at = end - 1;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace plumo
