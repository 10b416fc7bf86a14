#pragma once

#include "tui/input_decoder.hpp"
#include "tui/program_session.hpp"
#include "tui/session_screen.hpp"
#include "tui/terminal.hpp"
#include "tui/terminal_signals.hpp"

namespace plumo::tui {

// A POSIX terminal with its signals: Ctrl+Z and SIGTSTP suspend the process, SIGCONT takes the
// terminal back and repaints, SIGWINCH reports the new size.
class ProgramSession::System : public SessionScreen<Terminal> {
 public:
  explicit System(const ProgramOptions& options);
  ~System();

  RuntimeResult open();
  SessionInput wait(const LoopWake& wake, std::optional<Clock::time_point> deadline);
  void close();

 private:
  void readInput(SessionInput& in);
  void expireInput(SessionInput& in);
  void takeInputEvents(std::vector<InputEvent> events, SessionInput& in);
  void handleSignal(int sig, SessionInput& in);
  void suspend(SessionInput& in);
  void resume(SessionInput& in);
  int pollTimeout(std::optional<Clock::time_point> deadline) const;

  TerminalSignals signals_;
  InputDecoder decoder_;
  // Our own stop was continued and answered; its SIGCONT, still in the pipe, is not.
  bool ownStopContinued_ = false;
};

}  // namespace plumo::tui
