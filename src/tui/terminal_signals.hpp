#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/runtime_error.hpp"

namespace plumo::tui {

// The signals a full-screen program must answer, for as long as it is installed.
//
// - SIGWINCH, SIGTSTP and SIGCONT are passed to the loop through a self-pipe (readFd, take).
// - SIGTERM, SIGINT, SIGQUIT, SIGHUP and the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT) restore the terminal at once (terminal_restore) and then take the action they
//   had before, normally the default one, so the process still ends the way it would have.
//   Doing it in the handler rather than the loop keeps the program killable even when its
//   loop is stuck.
// - std::terminate restores the terminal before the previous terminate handler runs.
//
// A signal that was ignored when installed stays ignored. Only one instance may be installed
// at a time: signal dispositions belong to the process.
class TerminalSignals {
 public:
  TerminalSignals() = default;
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  RuntimeResult install();
  // The previous handlers back; signals still in the pipe are dropped.
  void uninstall();

  int readFd() const { return readFd_; }
  // The signals that arrived since the last call, oldest first.
  std::vector<int> take();

  // False when SIGTSTP was ignored at install: nobody could continue a stopped process.
  bool canStop() const;
  // Stops the process the way Ctrl+Z does in a cooked terminal, returning once it is
  // continued. Does nothing unless canStop(). True when it was stopped and continued: the
  // SIGCONT that continued it is then also waiting in the pipe. False when it never stopped
  // (the kernel discards a stop for an orphaned process group).
  bool stopProcess();

 private:
  bool installed_ = false;
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace plumo::tui
