#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace plumo {

// Greedy word wrap to `width` cells (styling sequences take no room), then every line still
// wider cut into pieces of `width` cells. A width of 0 or less returns `s` unchanged.
std::string wrapText(std::string_view s, int width);

// "15:04" of an RFC 3339 timestamp, in the timestamp's own offset; anything else unchanged.
std::string shortTime(std::string_view timestamp);

// The time of a message line: shortTime for a message of the local today; for one of an
// earlier (or later) local day, its date as written goes in front, "14.12 15:04", with the
// year when that is not the current one, "14.12.2025 15:04".
std::string messageTime(std::string_view timestamp, std::chrono::system_clock::time_point now);

// Typed smileys to emoji (what is sent) and emoji back to the first smiley of the table
// that has them (what is shown).
std::string applyEmoji(std::string_view s);
std::string revertEmoji(std::string_view s);

// Warning signs, with or without the text-presentation selector, become "[-]".
std::string replaceWarnIcon(std::string_view s);

// The text between the first two double quotes; empty when there are fewer than two.
std::string extractRoomFromQuotes(std::string_view s);

}  // namespace plumo
