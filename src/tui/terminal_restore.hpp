#pragma once

#include <termios.h>

#include <string_view>

namespace plumo::tui::restore {

// What it takes to give the terminal back, kept where a signal handler can reach it: the
// escape sequence that undoes our screen modes and the terminal modes saved before raw mode.

inline constexpr std::size_t kMaxSequence = 128;

// Remembers how to restore; a longer sequence is cut. Replaces what was armed before, and a
// handler running at the same time sees either the old or the new sequence, never a mix.
void arm(int inputFd, int outputFd, const termios& saved, std::string_view sequence);

// Writes the sequence and sets the saved modes, once: later calls do nothing until the next
// arm. Async-signal-safe (write(2) and tcsetattr(3) only).
void run();

// Forgets what was armed without touching the terminal.
void disarm();

}  // namespace plumo::tui::restore
