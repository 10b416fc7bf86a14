#pragma once

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "tui/cmd.hpp"
#include "tui/key.hpp"

namespace plumo::tui {

struct ProgramOptions {
  int inputFd = STDIN_FILENO;
  int outputFd = STDOUT_FILENO;
  // Draw on the alternate screen buffer and return to the normal one on exit.
  bool altScreen = true;
  // View is called at most once per interval, and only after an event was handled.
  Clock::duration frameInterval = std::chrono::milliseconds(16);
};

// The model-update-view loop on a terminal.
//
// App provides:
//   using Event = std::variant<...>;   // constructible from KeyEvent and WindowSizeEvent
//   Cmd<Event> Init();
//   Cmd<Event> Update(Event);
//   std::string View();                // lines joined by "\n", SGR sequences allowed
//
// Init, Update and View run on the thread that calls run(). A run command executes on a
// worker thread and its event is delivered to Update later; timers fire on the loop thread.
// One WindowSizeEvent arrives before any key, and another after every resize. The runtime
// handles "ctrl+z" itself (suspends the program) and never passes it to Update.
// Only one Program may run at a time: it installs process-wide signal handlers.
template <class App>
class Program {
 public:
  using Event = typename App::Event;

  Program(App& app, ProgramOptions options);

  // Runs until a quit command has been handled. The terminal is restored on every exit path.
  // Returns nullopt after a normal quit, else the error text (for example the terminal closed).
  std::optional<std::string> run();

 private:
  App& app_;
  ProgramOptions options_;
};

}  // namespace plumo::tui
