#pragma once

#include <optional>
#include <string>

namespace plumo::tui {

// What stopped the runtime short. The runtime names the failure and keeps the system's or the
// exception's own words; the application words it for its user.
enum class Failure {
  eventChannel,         // no pipe to hand worker results to the loop
  signalChannel,        // no pipe to hand signals to the loop
  terminalUnavailable,  // the input is not a terminal
  rawMode,              // the terminal refused raw mode
  output,               // writing to the terminal failed
  inputWait,            // waiting for input failed
  terminalClosed,       // the terminal went away
  inputEnded,           // the input reached its end
  inputRead,            // reading the input failed
  loopThrew,            // Init, Update or View threw
  taskThrew,            // a run command threw
};

struct RuntimeError {
  Failure failure;
  std::string detail;  // the system's message or the exception's text; empty when there is none

  bool operator==(const RuntimeError&) const = default;
};

// The current errno's message with the failure.
RuntimeError systemError(Failure failure);

using RuntimeResult = std::optional<RuntimeError>;

}  // namespace plumo::tui
