#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tui/cmd.hpp"
#include "tui/key.hpp"
#include "tui/program_options.hpp"
#include "tui/runtime_error.hpp"
#include "tui/worker_results.hpp"

namespace plumo::tui {

using TerminalEvent = std::variant<KeyEvent, WindowSizeEvent, FocusEvent>;

struct SessionInput {
  std::vector<TerminalEvent> events;  // in the order they happened
  RuntimeResult error;                // the terminal is gone; the loop must end
};

// The part of the program loop that does not depend on the application: the terminal, reading
// and decoding keys, waiting, noticing size changes, and drawing frames. Each system has its
// own: on POSIX a terminal with its signals (Ctrl+Z and SIGTSTP suspend the process, SIGCONT
// takes the terminal back and repaints, SIGWINCH reports the new size); on Windows the console.
// Both also report the terminal's focus where it does, set the window title (the terminal's
// own comes back on exit and while suspended), ring the bell and send notifications.
class ProgramSession {
 public:
  explicit ProgramSession(const ProgramOptions& options);
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Takes over the terminal; the first wait() reports its size.
  RuntimeResult open();
  // Waits until there is terminal input (or a signal), `wake` is notified, or `deadline` (or
  // the decoder's own deadline) passes.
  SessionInput wait(const LoopWake& wake, std::optional<Clock::time_point> deadline);
  RuntimeResult draw(std::string_view view);
  // Sets the window title when it differs from the one set last.
  void setTitle(std::string_view title);
  void ring();
  void notify(std::string_view title, std::string_view body);
  // Gives the terminal back. Safe to call more than once.
  void close();

 private:
  class System;
  std::unique_ptr<System> system_;
};

}  // namespace plumo::tui
