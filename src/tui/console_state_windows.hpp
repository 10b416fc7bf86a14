#pragma once

#include <windows.h>

#include <string_view>

namespace plumo::tui {

// The console as it was before the program changed it: what it takes to give it back.
struct ConsoleState {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;  // where the VT sequences go: the console or a pipe
  DWORD inputMode = 0;
  bool outputIsConsole = false;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
};

namespace console_restore {

// Remembers how to give the console back, for the program's own exit and also for the ways a
// process ends without it: Ctrl+Break, the console window closed, the user logging off,
// std::terminate and a crash. Each of those gives the console back first, then ends the
// process as it would have. Replaces what was armed before.
void arm(const ConsoleState& saved, std::string_view sequence);

// Writes the sequence and sets the saved modes and code pages, once: later calls do nothing
// until the next arm. Callable from any thread.
void run();

// Forgets what was armed without touching the console.
void disarm();

}  // namespace console_restore

}  // namespace plumo::tui
