#include "app/model.hpp"

namespace plumo {

void Model::leaveChat() {
  leaving = true;
  sendLogout();
  dropConnection();
  currentRoom.clear();
  pendingRoom.clear();
  messages.clear();
  msgIDs.clear();
  syncViewport();
  myRoomsList.clear();
  myRoomsIdx = 0;
  rooms = {};
  login.clear();
  display.clear();
  history.reset();
  scr = screenMenu;
  md = modeNone;
  menuIdx = 0;
  rebuildMenu();
  errMsg.clear();
  statusMsg.clear();
  reconnectPass.clear();
  reconnecting = false;
  reconnectRoom.clear();
}

}  // namespace plumo
