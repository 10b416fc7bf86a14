/*
 * Builds the escape strings for the window title, the bell and desktop notifications. Every piece
 * of caller text first goes through cleanAlertText, which turns line breaks and tabs into spaces
 * and drops other control code points and invalid bytes.
 */
#include "tui/terminal_alerts.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "tui/ansi.hpp"

namespace plumo::tui {

namespace {

constexpr std::string_view kOsc = "\x1b]";

// C0 controls, DEL and the C1 range.
bool isControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
}

}  // namespace

std::string cleanAlertText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  text::forEachCodePoint(text, [&](char32_t cp, std::size_t at, std::size_t len) {
    if (cp == '\n' || cp == '\r' || cp == '\t') {
      out += ' ';
    } else if (cp == text::kReplacement && len == 1) {
      // an invalid byte: dropped, so that no stray byte of a C1 control gets through
    } else if (!isControl(cp)) {
      out.append(text.substr(at, len));
    }
  });
  return out;
}

std::string bellSequence() {
  return "\a";
}

std::string notificationSequence(std::string_view title, std::string_view body) {
  std::string cleanTitle = cleanAlertText(title);
  // In the 777 form a semicolon separates the title from the body, so semicolons in the title
  // become commas.
  std::replace(cleanTitle.begin(), cleanTitle.end(), ';', ',');
  const std::string cleanBody = cleanAlertText(body);
  std::string out;
  out.append(kOsc).append("777;notify;").append(cleanTitle).append(";").append(cleanBody);
  out.append(ansi::kStringTerminator);
  // The same notice again in the OSC 9 form, as title, colon, body.
  out.append(kOsc).append("9;").append(cleanTitle).append(": ").append(cleanBody);
  out.append(ansi::kStringTerminator);
  return out;
}

std::string windowTitleSequence(std::string_view title) {
  std::string out(kOsc);
  out.append("2;").append(cleanAlertText(title)).append(ansi::kStringTerminator);
  return out;
}

}  // namespace plumo::tui
