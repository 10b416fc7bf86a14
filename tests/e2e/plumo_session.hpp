#pragma once

#include <gtest/gtest.h>

#include "harness.hpp"
#include "read_file.hpp"

namespace plumo::e2e {

// The client with its profile folder inside the session's HOME (the program starts there).
inline std::unique_ptr<Session> startPlumo(
    std::vector<std::string> args = {}, std::vector<std::pair<std::string, std::string>> env = {},
    int rows = 24, int cols = 80) {
  args.insert(args.begin(), {"-profile-dir", "profiles"});
  std::string error;
  auto session = Session::start(
      {.program = PLUMO_BINARY, .args = args, .rows = rows, .cols = cols, .env = env}, &error);
  EXPECT_TRUE(session) << error;
  return session;
}

inline bool echoAndCanonical(const Session& s) {
  std::optional<termios> modes = s.terminalModes();
  return modes && (modes->c_lflag & ECHO) && (modes->c_lflag & ICANON);
}

}  // namespace plumo::e2e
