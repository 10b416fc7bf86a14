#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/input_decoder.hpp"
#include "tui/key.hpp"
#include "tui/program_options.hpp"
#include "tui/renderer.hpp"
#include "tui/terminal.hpp"
#include "tui/terminal_signals.hpp"

namespace plumo::tui {

using TerminalEvent = std::variant<KeyEvent, WindowSizeEvent>;

struct SessionInput {
  std::vector<TerminalEvent> events;  // in the order they happened
  RuntimeResult error;                // the terminal is gone; the loop must end
};

// The part of the program loop that does not depend on the application: the terminal and
// its signals, reading and decoding keys, waiting, and drawing frames. It answers Ctrl+Z
// (and SIGTSTP) by suspending the process, SIGCONT by taking the terminal back and
// repainting, and SIGWINCH by reporting the new size.
class ProgramSession {
 public:
  explicit ProgramSession(const ProgramOptions& options);
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Takes over the terminal; the first wait() reports its size.
  RuntimeResult open();
  // Waits until there is terminal input or a signal, `wakeFd` is readable, or `deadline`
  // (or the decoder's own deadline) passes.
  SessionInput wait(int wakeFd, std::optional<Clock::time_point> deadline);
  RuntimeResult draw(std::string_view view);
  // Gives the terminal back. Safe to call more than once.
  void close();

 private:
  void readInput(SessionInput& in);
  void expireInput(SessionInput& in);
  void takeInputEvents(std::vector<InputEvent> events, SessionInput& in);
  void handleSignal(int sig, SessionInput& in);
  void suspend(SessionInput& in);
  void resume(SessionInput& in);
  // Reports the size when it changed (true) and has the next frame drawn from scratch.
  bool checkSize(SessionInput& in);
  // Reports the size whether or not it changed.
  void reportSize(SessionInput& in);
  int pollTimeout(std::optional<Clock::time_point> deadline) const;

  Terminal terminal_;
  TerminalSignals signals_;
  Renderer renderer_;
  InputDecoder decoder_;
  WindowSizeEvent size_;
  std::vector<TerminalEvent> pending_;
  bool open_ = false;
  // Our own stop was continued and answered; its SIGCONT, still in the pipe, is not.
  bool ownStopContinued_ = false;
};

}  // namespace plumo::tui
