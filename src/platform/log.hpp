#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace plumo {

// One process-wide log. Every line is written (there are no levels) as
// "YYYY/MM/DD HH:MM:SS <text>\n" in local time; lines from different threads never interleave.
// Until a file is open, and when it cannot be opened, lines go to standard error, except when
// standard error is a terminal: then the full-screen UI owns it and the lines are dropped.

// Opens `path` for appending (created with mode 0644; a symbolic link is refused so that a
// predictable name in a shared folder cannot redirect the writes) and makes it the log's
// destination. Returns false, leaving the fallback destination in force, when it cannot be opened.
bool openLogFile(const std::string& path);

// Closes the log file, if one is open; later lines go to the fallback destination.
void closeLogFile();

void logLine(std::string_view text);

// logf("[client] serverMsg type={}", text::quote(type));
template <typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace plumo
