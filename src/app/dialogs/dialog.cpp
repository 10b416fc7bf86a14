/*
 * Maps each dialog mode to the Model member functions that handle its keys and draw it, and gives
 * the error line the open dialog shows. A caller calls through the returned member pointers on a
 * Model, and an empty result means no dialog is open.
 */
#include "app/dialogs/dialog.hpp"

#include "app/model.hpp"

namespace plumo {

// Every mode has its case and none a default, so that a new dialog without handlers does
// not compile.
std::optional<DialogHandlers> dialogHandlers(Mode md) {
  switch (md) {
    case modeNone:
      return std::nullopt;
    case modeCreateRoom:
      return DialogHandlers{&Model::handleModalKey, &Model::viewCreateRoomModal};
    case modeJoinRoom:
      return DialogHandlers{&Model::handleJoinRoomKey, &Model::viewJoinRoomModal};
    case modeDeleteRoom:
      return DialogHandlers{&Model::handleDeleteRoomKey, &Model::viewDeleteRoomModal};
    case modeHelp:
      return DialogHandlers{&Model::handleHelpKey, &Model::viewHelpModal};
    case modeMyRooms:
      return DialogHandlers{&Model::handleMyRoomsDialogKey, &Model::viewMyRoomsDialog};
    case modeEditRoom:
      return DialogHandlers{&Model::handleEditRoomKey, &Model::viewEditRoomModal};
    case modeAdmin:
      return DialogHandlers{&Model::handleAdminKey, &Model::viewAdminModal};
    case modeRoomBrowser:
      return DialogHandlers{&Model::handleRoomBrowserKey, &Model::viewRoomBrowserModal};
  }
  // Reached only for a Mode value outside the named cases, such as one cast from the int 9.
  return std::nullopt;
}

// Gives a pointer into this Model, so a caller can set or clear the open dialog's message. Help
// and no dialog get none, the room browser keeps its own line, and the other dialogs share
// modalErr.
std::string* Model::openDialogErrorLine() {
  switch (md) {
    case modeNone:
    case modeHelp:
      return nullptr;
    case modeRoomBrowser:
      return &roomBrowser.roomBrowserErr;
    case modeCreateRoom:
    case modeJoinRoom:
    case modeDeleteRoom:
    case modeMyRooms:
    case modeEditRoom:
    case modeAdmin:
      return &modalErr;
  }
  return nullptr;
}

}  // namespace plumo
