#pragma once

#include <string>
#include <string_view>

namespace plumo {

// Closes a terminal hyperlink (OSC 8 with an empty address).
inline constexpr std::string_view kLinkEnd = "\x1b]8;;\x1b\\";

// Message text with every http and https address in it made a terminal hyperlink (OSC 8):
// the text shown stays exactly as it was; the address inside the escape sequence is the
// address with every byte outside the characters URLs allow written as %XX, so nothing from
// the message but that cleaned address ever goes into a sequence. An address ends at white
// space, at a control character or at one of < > " `, and loses a trailing full stop, comma,
// closing quote and the like, and a closing bracket it did not open.
std::string linkify(std::string_view text);

}  // namespace plumo
