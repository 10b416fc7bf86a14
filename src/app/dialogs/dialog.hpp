#pragma once

#include <optional>
#include <string>

#include "app/events.hpp"
#include "tui/key.hpp"

namespace plumo {

class Model;

// The dialog open over the chat screen.
enum Mode : int {
  modeNone = 0,
  modeCreateRoom = 1,
  modeJoinRoom = 2,
  modeDeleteRoom = 3,
  modeHelp = 4,
  modeMyRooms = 5,
  modeEditRoom = 6,
  modeAdmin = 7,
  modeRoomBrowser = 8,
};

// What the open dialog does with a key and how it is drawn (before being centred).
struct DialogHandlers {
  Cmd (Model::*handleKey)(const tui::KeyEvent& key);
  std::string (Model::*view)() const;
};

// The handlers of the dialog `md` names; none when no dialog is open.
std::optional<DialogHandlers> dialogHandlers(Mode md);

}  // namespace plumo
