#include <algorithm>
#include <cctype>

#include "app/command_keys.hpp"
#include "app/dialogs/my_rooms_layout.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "platform/log.hpp"
#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

constexpr std::string_view kNoConnection = "Нет соединения с сервером";

// Command letters act in either case and on the Russian-layout letter of the same key.
bool isLetterKey(std::string_view k, char latin) {
  return isCommandKey(k, latin) ||
         isCommandKey(k, static_cast<char>(std::toupper(static_cast<unsigned char>(latin))));
}

std::string rememberedPassword(const Model& m, const store::RoomEntry& room) {
  if (!m.history) return room.Password;
  return m.history->RoomPassword(room.Name).value_or("");
}

// The rows again after a room left the remembered ones; the dialog closes when none is left.
void reloadAfterRemoval(Model& m) {
  if (m.history) m.myRooms.replaceRows(m.history->MyRoomsList());
  if (m.myRooms.myRoomsList.empty()) m.md = modeNone;
}

void sendJoin(Model& m, const std::string& room, const std::string& password) {
  sendIgnoringFailure(m.conn, joinRoomRequest(room, password));
  m.pendingRoom = room;
  m.pendingJoinPass = password;
}

// The user is in the room already, or a join for it goes out. A protected room without a
// remembered password asks for one first: a join without it could only be refused.
void enterSelectedRoom(Model& m) {
  const store::RoomEntry* room = m.myRooms.selected();
  if (!room) return;
  if (!Alive(m.conn)) {
    m.modalErr = kNoConnection;
    return;
  }
  m.modalErr.clear();
  if (text::equalFold(room->Name, m.currentRoom)) {
    m.md = modeNone;
    return;
  }
  const std::string password = rememberedPassword(m, *room);
  if (room->HasPassword && password.empty()) {
    m.myRooms.myRoomsPassMode = true;
    m.myRooms.myRoomsPassRoom = room->Name;
    m.myRooms.myRoomsPassVal.clear();
    return;
  }
  sendJoin(m, room->Name, password);
  m.md = modeNone;
}

// An administered room is deleted on the server after a question; any other room is only
// dropped from this computer's list, at once.
void deleteOrForget(Model& m) {
  const store::RoomEntry* room = m.myRooms.selected();
  if (!room) return;
  m.modalErr.clear();
  if (room->IsAdmin) {
    m.myRooms.confirmDeleteRoom = room->Name;
    return;
  }
  if (m.history) m.history->ForgetRoom(room->Name);
  reloadAfterRemoval(m);
}

void deleteConfirmedRoom(Model& m) {
  if (m.myRooms.myRoomsList.empty()) return;
  if (!Alive(m.conn)) {
    m.modalErr = kNoConnection;
    return;
  }
  const std::string room = m.myRooms.confirmDeleteRoom;
  sendIgnoringFailure(m.conn, deleteRoomRequest(room));
  if (m.history) m.history->ForgetRoom(room);
  if (text::equalFold(m.currentRoom, room)) m.currentRoom.clear();
  if (text::equalFold(m.pendingRoom, room)) m.pendingRoom.clear();
  m.myRooms.confirmDeleteRoom.clear();
  m.modalErr.clear();
  reloadAfterRemoval(m);
}

// The selection stays within the rows the table draws.
void moveSelection(Model& m, bool down) {
  MyRoomsState& s = m.myRooms;
  const auto n = static_cast<int64_t>(s.myRoomsList.size());
  const int64_t window =
      myRoomsSizes(static_cast<int>(m.width), static_cast<int>(m.height)).visible;
  if (down && s.myRoomsIdx < n - 1) ++s.myRoomsIdx;
  if (!down && s.myRoomsIdx > 0) --s.myRoomsIdx;
  if (s.myRoomsIdx < s.myRoomsScroll) s.myRoomsScroll = s.myRoomsIdx;
  if (s.myRoomsIdx >= s.myRoomsScroll + window) s.myRoomsScroll = s.myRoomsIdx - window + 1;
}

}  // namespace

const store::RoomEntry* MyRoomsState::selected() const {
  if (myRoomsIdx < 0 || myRoomsIdx >= static_cast<int64_t>(myRoomsList.size())) return nullptr;
  return &myRoomsList[static_cast<std::size_t>(myRoomsIdx)];
}

void MyRoomsState::replaceRows(std::vector<store::RoomEntry> rows) {
  myRoomsList = std::move(rows);
  const auto n = static_cast<int64_t>(myRoomsList.size());
  if (myRoomsIdx >= n && myRoomsIdx > 0) myRoomsIdx = std::max<int64_t>(n - 1, 0);
  if (myRoomsScroll > myRoomsIdx) myRoomsScroll = std::max<int64_t>(myRoomsIdx, 0);
}

// The rows are the remembered rooms until the server's list replaces them.
void Model::openMyRooms() {
  md = modeMyRooms;
  myRooms.myRoomsList = history ? history->MyRoomsList() : std::vector<store::RoomEntry>{};
  myRooms.myRoomsIdx = myRooms.myRoomsScroll = 0;
  modalErr.clear();
  // A question or prompt left open when the dialog was closed from outside (a kick,
  // leaving the chat) must not greet the next opening: Enter would delete that room.
  myRooms.confirmDeleteRoom.clear();
  myRooms.myRoomsPassMode = false;
  myRooms.myRoomsPassVal.clear();
  if (Alive(conn)) sendIgnoringFailure(conn, listMyRoomsRequest());
}

Cmd Model::handleMyRoomsDialogKey(const tui::KeyEvent& key) {
  return myRooms.myRoomsPassMode ? handleMyRoomsPassKey(key) : handleMyRoomsKey(key);
}

std::string Model::viewMyRoomsDialog() const {
  return myRooms.myRoomsPassMode ? viewMyRoomsPassModal() : viewMyRoomsModal();
}

Cmd Model::handleMyRoomsKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  logf("[myRooms] key={} confirm={} idx={} len={} md={}", text::quote(k),
       text::quote(myRooms.confirmDeleteRoom), myRooms.myRoomsIdx, myRooms.myRoomsList.size(),
       static_cast<int>(md));
  if (!myRooms.confirmDeleteRoom.empty()) {
    if (k == "esc") {
      myRooms.confirmDeleteRoom.clear();
    } else if (k == "enter") {
      deleteConfirmedRoom(*this);
    }
    return Cmd();
  }
  if (k == "up" || isCommandKey(k, 'k')) {
    moveSelection(*this, false);
  } else if (k == "down" || isCommandKey(k, 'j')) {
    moveSelection(*this, true);
  } else if (k == "enter") {
    enterSelectedRoom(*this);
  } else if (isLetterKey(k, 'e')) {
    openEditRoom(true);
  } else if (isLetterKey(k, 'p')) {
    openEditRoom(false);
  } else if (isLetterKey(k, 'd')) {
    deleteOrForget(*this);
  } else if (k == "esc") {
    md = modeNone;
    modalErr.clear();
  }
  return Cmd();
}

// No connection check: without a live connection the join is dropped on sending, and the
// prompt closes all the same.
Cmd Model::handleMyRoomsPassKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "esc") {
    myRooms.myRoomsPassMode = false;
    myRooms.myRoomsPassVal.clear();
  } else if (k == "enter") {
    if (myRooms.myRoomsPassVal.empty()) {
      modalErr = "Пароль не может быть пустым";
    } else {
      sendJoin(*this, myRooms.myRoomsPassRoom, myRooms.myRoomsPassVal);
      myRooms.myRoomsPassMode = false;
      myRooms.myRoomsPassVal.clear();
      modalErr.clear();
    }
  } else if (k == "backspace") {
    append_edit::backspace(myRooms.myRoomsPassVal);
  } else if (k == "ctrl+v") {
    append_edit::append(myRooms.myRoomsPassVal, readClipboard(), std::nullopt);
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(myRooms.myRoomsPassVal, typed, std::nullopt);
  }
  return Cmd();
}

// Whatever dialog is open: the edit dialog and a later opening work on the same rows.
void Model::reloadMyRoomsList() {
  if (history) myRooms.myRoomsList = history->MyRoomsList();
}

// A room's password was set or removed: the open list shows the room's new status.
void Model::myRoomsOnPasswordNotice() {
  if (md == modeMyRooms) reloadMyRoomsList();
}

// The server's list of the user's rooms, once remembered.
void Model::myRoomsOnRooms() {
  if (md == modeMyRooms) myRooms.replaceRows(history->MyRoomsList());
}

// A join sent from the password prompt has done its work once it is answered.
void Model::myRoomsOnRoomEntered(const std::string& room) {
  if (md != modeMyRooms || room.empty() || !text::equalFold(room, pendingRoom)) return;
  md = modeNone;
  modalErr.clear();
}

bool Model::myRoomsOnWrongPassword() {
  if (md != modeMyRooms || pendingRoom.empty()) return false;
  myRooms.myRoomsPassMode = true;
  myRooms.myRoomsPassRoom = pendingRoom;
  myRooms.myRoomsPassVal.clear();
  return true;
}

}  // namespace plumo
