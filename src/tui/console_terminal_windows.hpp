#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "tui/console_state_windows.hpp"
#include "tui/key.hpp"
#include "tui/runtime_error.hpp"

namespace plumo::tui {

// The Windows console a program runs in: input as console records without line editing, echo
// or Ctrl+C processing (asking for VT sequences where the console can send them), output as
// UTF-8 VT sequences on the alternate screen with bracketed paste and a hidden cursor. The
// output may be a pipe to a terminal (`plumo.exe | cat`) while the keys come from the console.
// Whatever it changes it gives back on restore(), and also when the process ends another way
// (see console_restore).
class ConsoleTerminal {
 public:
  ConsoleTerminal(HANDLE input, HANDLE output, bool altScreen);
  ~ConsoleTerminal();
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // Fails when the input is not a console or the console cannot show VT sequences.
  RuntimeResult enter();
  // Everything back as it was before enter(). Does nothing when not entered.
  void restore();

  // The size of the console's window in cells; 80 x 24 when it does not say.
  WindowSizeEvent size() const;
  RuntimeResult write(std::string_view bytes) const;

  HANDLE input() const { return saved_.input; }

 private:
  RuntimeResult setModes();

  ConsoleState saved_;
  // Where the size is read: the output when it is the console, else the console's own screen.
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  bool ownScreen_ = false;
  bool altScreen_;
  bool entered_ = false;
};

// The failure with the system's words for the error code.
RuntimeError windowsError(Failure failure, DWORD code);

}  // namespace plumo::tui
