#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "tui/key.hpp"
#include "tui/runtime_error.hpp"

namespace plumo::tui {

// The terminal a program runs in: raw mode, the alternate screen, bracketed paste, a hidden
// cursor (the program draws its own), focus reports, the window title saved on the terminal's
// title stack and, where the terminal supports it, the kitty keyboard protocol. Whatever it changes
// it gives back on restore(), and also when the process dies of a signal or std::terminate while it
// is entered (see TerminalSignals).
class Terminal {
 public:
  Terminal(int inputFd, int outputFd, bool altScreen);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Saves the terminal's modes, switches to raw mode and sets the screen up. Also asks
  // whether the kitty keyboard protocol is there; the answer arrives as input.
  RuntimeResult enter();
  // The terminal answered the kitty query: report key modifiers without ambiguity.
  void enableKittyKeyboard();
  // Everything back as it was before enter(). Does nothing when not entered.
  void restore();
  // Raw mode and screen set-up again, after the process was stopped and continued (whether
  // or not restore() ran before the stop).
  void reenter();

  // The size in cells; 80 x 24 when the terminal does not say.
  WindowSizeEvent size() const;
  RuntimeResult write(std::string_view bytes) const;

  int inputFd() const { return inputFd_; }

 private:
  bool setRawMode() const;
  void armRestore() const;

  int inputFd_;
  int outputFd_;
  bool altScreen_;
  termios saved_{};
  bool entered_ = false;
  bool kitty_ = false;
};

}  // namespace plumo::tui
