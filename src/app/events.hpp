#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/message.hpp"
#include "tui/cmd.hpp"
#include "tui/key.hpp"
#include "tui/widgets/text_area.hpp"

namespace plumo {

using WallClock = std::chrono::system_clock;

class Connection;

// One message from the server, or the "disconnected" message made when a connection ends.
// `source` is the connection the wait was made for, so that the end of a replaced connection
// can be told from the end of the current one.
struct serverMsg {
  protocol::Message msg;
  std::shared_ptr<Connection> source;
  // Messages that were already queued behind `msg` when it was taken, in order: a burst is
  // handled back to back and drawn once.
  std::vector<protocol::Message> more = {};
};

// Timer events carry the time their timer fired; no handler reads it.
struct cursorBlinkMsg {
  WallClock::time_point at;
};
struct spinnerTickMsg {
  WallClock::time_point at;
};
struct reconnectTickMsg {
  WallClock::time_point at;
};

// How a password-recovery request ended on its own connection: the server's refusal, or
// nothing when it answered otherwise or not within the wait.
struct recoveryAnswerMsg {
  std::optional<std::string> refusal;
  std::string email;
};

using Event =
    std::variant<tui::KeyEvent, tui::WindowSizeEvent, serverMsg, cursorBlinkMsg, spinnerTickMsg,
                 reconnectTickMsg, tui::TextAreaBlink, recoveryAnswerMsg, tui::FocusEvent>;
using Cmd = tui::Cmd<Event>;

}  // namespace plumo
