/*
 * Turns message text and timestamps into what the chat pane shows: wrapped text, smileys and emoji
 * swapped both ways, warning signs replaced, a quoted name pulled out, and message times.
 * Timestamps are checked against the RFC 3339 layout before any field is read, and the date and
 * offset helpers assume a string that check accepted. messageTime compares the local day of the
 * timestamp's instant with the local day of `now`, but prints the date and time as written. Both
 * emoji directions walk one ordered table.
 */
#include "app/chat/message_text.hpp"

#include <array>
#include <cctype>
#include <ctime>
#include <optional>
#include <utility>

#include "fmt/format.h"
#include "platform/local_time.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

struct EmojiPair {
  std::string_view from;
  std::string_view to;
};

// Order matters: revertEmoji turns an emoji into the first code that has it, so the
// long forms come first.
constexpr std::array<EmojiPair, 39> emojiReplacements{{
    {":-)", "🙂"}, {":-(", "🙁"}, {":-D", "😄"},    {";-)", "😉"}, {":-P", "😛"}, {":-*", "😘"},
    {":-\\", "😕"},   {":-|", "😐"},    {":'(", "😢"},    {":-O", "😮"}, {":-o", "😮"}, {":-О", "😮"},
    {":-о", "😮"},    {":-В", "😄"},    {":-в", "😄"},    {":-З", "😛"}, {":-з", "😛"}, {":)", "🙂"},
    {":(", "🙁"},  {":D", "😄"},     {":В", "😄"},     {":в", "😄"},  {";)", "😉"},  {":P", "😛"},
    {":З", "😛"},     {":з", "😛"},     {":*", "😘"},     {":\\", "😕"}, {":|", "😐"},  {":o", "😮"},
    {":о", "😮"},     {":O", "😮"},     {":О", "😮"},     {":Щ", "😮"},  {":щ", "😮"},  {"8)", "😎"},
    {":+1:", "👍"},   {":-1:", "👎"},   {":fire:", "🔥"},
}};

// Search resumes after each replacement, so inserted text is never searched again: replacing "a"
// with "aa" in "aa" gives "aaaa". When nothing matched, `start` stays 0 and the input is returned
// as it came.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  if (start == 0) return s;
  out.append(s, start, std::string::npos);
  return out;
}

bool digits(std::string_view s, std::size_t pos, std::size_t count) {
  // Out-of-range spans return false, which lets isRfc3339 probe fields before checking the length.
  if (pos + count > s.size()) return false;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

int number(std::string_view s, std::size_t pos, std::size_t count) {
  int n = 0;
  // Called only on spans that digits() accepted, so each character is a decimal digit.
  for (std::size_t i = pos; i < pos + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// "2006-01-02T15:04:05" followed by optional fractional seconds and "Z" or "±hh:mm".
bool isRfc3339(std::string_view t) {
  // Fields sit at fixed positions: year 0–3, month 5–6, day 8–9, hour 11–12, minute 14–15, second
  // 17–18. The shortest valid form, ending in "Z", is 20 characters.
  if (!digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' ||
      !digits(t, 8, 2) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2) || t[13] != ':' ||
      !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2)) {
    return false;
  }
  const int month = number(t, 5, 2), day = number(t, 8, 2);
  // A second of 60 is allowed for leap seconds. Days up to 31 pass whatever the month; instantOf
  // rejects dates such as 30 February.
  if (month < 1 || month > 12 || day < 1 || day > 31 || number(t, 11, 2) > 23 ||
      number(t, 14, 2) > 59 || number(t, 17, 2) > 60) {
    return false;
  }
  std::size_t pos = 19;
  if (pos < t.size() && t[pos] == '.') {
    std::size_t end = pos + 1;
    while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
    // A dot with no digits after it fails. Any number of fraction digits passes, and they are
    // ignored later.
    if (end == pos + 1) return false;
    pos = end;
  }
  // What remains must be exactly the zone, so trailing text fails the check.
  std::string_view zone = t.substr(pos);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
         zone[3] == ':' && digits(zone, 4, 2) && number(zone, 1, 2) <= 23 &&
         number(zone, 4, 2) <= 59;
}

// The date of a timestamp isRfc3339 accepted.
std::chrono::year_month_day writtenDate(std::string_view t) {
  return std::chrono::year_month_day{std::chrono::year{number(t, 0, 4)},
                                     std::chrono::month{static_cast<unsigned>(number(t, 5, 2))},
                                     std::chrono::day{static_cast<unsigned>(number(t, 8, 2))}};
}

// The moment a timestamp isRfc3339 accepted stands for; none for a date no calendar has.
std::optional<std::chrono::system_clock::time_point> instantOf(std::string_view t) {
  using namespace std::chrono;
  const year_month_day date = writtenDate(t);
  if (!date.ok()) return std::nullopt;
  minutes offset{0};
  // A zone other than "Z" is the last six characters, because isRfc3339 requires it to end the
  // string.
  if (t.back() != 'Z' && t.back() != 'z') {
    const std::string_view zone = t.substr(t.size() - 6);  // "+hh:mm"
    offset = hours(number(zone, 1, 2)) + minutes(number(zone, 4, 2));
    if (zone[0] == '-') offset = -offset;
  }
  // Subtracting the offset gives UTC: "10:00+03:00" is 07:00 UTC. Fractional seconds are dropped.
  return sys_days(date) + hours(number(t, 11, 2)) + minutes(number(t, 14, 2)) +
         seconds(number(t, 17, 2)) - offset;
}

std::chrono::year_month_day localDate(std::chrono::system_clock::time_point at) {
  const std::tm local = platform::localTime(std::chrono::system_clock::to_time_t(at));
  // tm_year counts from 1900 and tm_mon from 0.
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace

std::string wrapText(std::string_view s, int width) {
  if (width <= 0) return std::string(s);
  // Word wrapping comes first so that breaks fall between words; hardWrap then cuts words still
  // longer than the width.
  return tui::hardWrap(tui::wordWrap(s, width), width);
}

std::string shortTime(std::string_view timestamp) {
  if (!isRfc3339(timestamp)) return std::string(timestamp);
  // Characters 11–15 are "hh:mm" as written, with no conversion to local time.
  return std::string(timestamp.substr(11, 5));
}

std::string messageTime(std::string_view timestamp, std::chrono::system_clock::time_point now) {
  if (!isRfc3339(timestamp)) return std::string(timestamp);
  const std::string time = shortTime(timestamp);
  const std::optional<std::chrono::system_clock::time_point> instant = instantOf(timestamp);
  const std::chrono::year_month_day today = localDate(now);
  // An impossible date gives no instant and is shown with the time only, like a message of today.
  if (!instant || localDate(*instant) == today) return time;
  const std::chrono::year_month_day date = writtenDate(timestamp);
  const std::string dayMonth = fmt::format("{:02}.{:02}", static_cast<unsigned>(date.day()),
                                           static_cast<unsigned>(date.month()));
  // The written year is compared with the local year of `now`: with now in 2025,
  // "2025-12-14T15:04:00Z" from another day shows "14.12 15:04", while the same day in 2024 shows
  // "14.12.2024 15:04".
  if (date.year() == today.year()) return dayMonth + " " + time;
  return fmt::format("{}.{:04} {}", dayMonth, static_cast<int>(date.year()), time);
}

std::string applyEmoji(std::string_view s) {
  std::string out(s);
  for (const EmojiPair& pair : emojiReplacements)
    out = replaceAll(std::move(out), pair.from, pair.to);
  return out;
}

std::string revertEmoji(std::string_view s) {
  std::string out(s);
  for (const EmojiPair& pair : emojiReplacements)
    out = replaceAll(std::move(out), pair.to, pair.from);
  return out;
}

std::string replaceWarnIcon(std::string_view s) {
  // The form with the selector goes first; the bare replacement alone would leave the selector
  // behind after "[-]".
  return replaceAll(replaceAll(std::string(s), "\u26A0\uFE0E", "[-]"), "\u26A0", "[-]");
}

std::string extractRoomFromQuotes(std::string_view s) {
  const std::size_t first = s.find('"');
  if (first == std::string_view::npos) return "";
  const std::size_t second = s.find('"', first + 1);
  if (second == std::string_view::npos) return "";
  // An opening quote with no closing one gives empty, and so does a pair of quotes with nothing
  // between.
  return std::string(s.substr(first + 1, second - first - 1));
}

}  // namespace plumo
