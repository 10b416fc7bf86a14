#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace plumo::server {

// The server's log: every line goes to standard error as "YYYY/MM/DD HH:MM:SS <text>" in local
// time; lines from different threads never interleave. Passwords are never logged, only their
// length in bytes.
void serverLog(std::string_view text);

template <typename... Args>
void serverLogf(fmt::format_string<Args...> format, Args&&... args) {
  serverLog(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace plumo::server
