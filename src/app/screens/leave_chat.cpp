/*
 * Leaving the chat logs out, drops the connection, wipes the session through clearSession and
 * returns to the menu with any reconnection and its saved password discarded.
 */
#include "app/model.hpp"

namespace plumo {

void Model::leaveChat() {
  leaving = true;
  sendLogout();
  dropConnection();
  clearSession();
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

void Model::clearSession() {
  login.clear();
  display.clear();
  history.reset();
  currentRoom.clear();
  pendingRoom.clear();
  clearMessages();
  myRooms.myRoomsList.clear();
  myRooms.myRoomsIdx = 0;
  rooms = {};
}

}  // namespace plumo
