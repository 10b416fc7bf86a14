#pragma once

#include <windows.h>

#include "tui/console_keys.hpp"
#include "tui/console_terminal_windows.hpp"
#include "tui/input_decoder.hpp"
#include "tui/program_session.hpp"
#include "tui/session_screen.hpp"

namespace plumo::tui {

// The Windows console: key records (or the VT sequences the console sends in their place),
// and the window's size checked while waiting.
class ProgramSession::System : public SessionScreen<ConsoleTerminal> {
 public:
  explicit System(const ProgramOptions& options);
  ~System() { close(); }

  RuntimeResult open();
  SessionInput wait(const LoopWake& wake, std::optional<Clock::time_point> deadline);
  void close();

 private:
  void readInput(SessionInput& in);
  void takeKey(KeyEvent key, SessionInput& in);
  void takeDecoded(std::vector<InputEvent> events, SessionInput& in);
  DWORD waitTimeout(std::optional<Clock::time_point> deadline) const;

  ConsoleKeys keys_;
  InputDecoder decoder_;
};

}  // namespace plumo::tui
