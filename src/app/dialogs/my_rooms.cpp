#include <algorithm>
#include <cctype>

#include "app/command_keys.hpp"
#include "app/dialogs/my_rooms_layout.hpp"
#include "app/model.hpp"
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

const store::RoomEntry* selectedRoom(const Model& m) {
  if (m.myRoomsIdx < 0 || m.myRoomsIdx >= static_cast<int64_t>(m.myRoomsList.size())) {
    return nullptr;
  }
  return &m.myRoomsList[static_cast<std::size_t>(m.myRoomsIdx)];
}

std::string rememberedPassword(const Model& m, const store::RoomEntry& room) {
  if (!m.history) return room.Password;
  return m.history->RoomPassword(room.Name).value_or("");
}

// The rows again after a room left the remembered ones; the dialog closes when none is left.
void reloadAfterRemoval(Model& m) {
  if (m.history) m.myRoomsList = m.history->MyRoomsList();
  const auto n = static_cast<int64_t>(m.myRoomsList.size());
  if (m.myRoomsIdx >= n && m.myRoomsIdx > 0) m.myRoomsIdx = std::max<int64_t>(n - 1, 0);
  if (m.myRoomsScroll > m.myRoomsIdx) m.myRoomsScroll = m.myRoomsIdx;
  if (m.myRoomsList.empty()) m.md = modeNone;
}

void sendJoin(Model& m, const std::string& room, const std::string& password) {
  protocol::Message join;
  join.Type = "join_room";
  join.Room = room;
  join.Password = password;
  Send(m.conn, join);
  m.pendingRoom = room;
  m.pendingJoinPass = password;
}

// The user is in the room already, or a join for it goes out. A protected room without a
// remembered password asks for one first: a join without it could only be refused.
void enterSelectedRoom(Model& m) {
  const store::RoomEntry* room = selectedRoom(m);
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
    m.myRoomsPassMode = true;
    m.myRoomsPassRoom = room->Name;
    m.myRoomsPassVal.clear();
    return;
  }
  sendJoin(m, room->Name, password);
  m.md = modeNone;
}

void openEditor(Model& m, bool rename) {
  const store::RoomEntry* room = selectedRoom(m);
  if (!room) return;
  if (!room->IsAdmin) {
    m.modalErr = rename ? "Редактировать можно только свои комнаты"
                        : "Менять пароль можно только у своих комнат";
    return;
  }
  m.md = modeEditRoom;
  m.editRoomMode = rename ? "rename" : "password";
  m.editRoomName = rename ? room->Name : "";
  m.editCursor = rename ? static_cast<int64_t>(text::codePointCount(room->Name)) : 0;
  m.editRoomPass.clear();
  m.modalIdx = 0;
  m.modalErr.clear();
}

// An administered room is deleted on the server after a question; any other room is only
// dropped from this computer's list, at once.
void deleteOrForget(Model& m) {
  const store::RoomEntry* room = selectedRoom(m);
  if (!room) return;
  m.modalErr.clear();
  if (room->IsAdmin) {
    m.confirmDeleteRoom = room->Name;
    return;
  }
  if (m.history) m.history->ForgetRoom(room->Name);
  reloadAfterRemoval(m);
}

void deleteConfirmedRoom(Model& m) {
  if (m.myRoomsList.empty()) return;
  if (!Alive(m.conn)) {
    m.modalErr = kNoConnection;
    return;
  }
  const std::string room = m.confirmDeleteRoom;
  protocol::Message del;
  del.Type = "delete_room";
  del.Room = room;
  Send(m.conn, del);
  if (m.history) m.history->ForgetRoom(room);
  if (text::equalFold(m.currentRoom, room)) m.currentRoom.clear();
  if (text::equalFold(m.pendingRoom, room)) m.pendingRoom.clear();
  m.confirmDeleteRoom.clear();
  m.modalErr.clear();
  reloadAfterRemoval(m);
}

// The selection stays within the rows the table draws.
void moveSelection(Model& m, bool down) {
  const auto n = static_cast<int64_t>(m.myRoomsList.size());
  const int64_t window =
      myRoomsSizes(static_cast<int>(m.width), static_cast<int>(m.height)).visible;
  if (down && m.myRoomsIdx < n - 1) ++m.myRoomsIdx;
  if (!down && m.myRoomsIdx > 0) --m.myRoomsIdx;
  if (m.myRoomsIdx < m.myRoomsScroll) m.myRoomsScroll = m.myRoomsIdx;
  if (m.myRoomsIdx >= m.myRoomsScroll + window) m.myRoomsScroll = m.myRoomsIdx - window + 1;
}

}  // namespace

Cmd Model::handleMyRoomsKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  logf("[myRooms] key={} confirm={} idx={} len={} md={}", text::quote(k),
       text::quote(confirmDeleteRoom), myRoomsIdx, myRoomsList.size(), static_cast<int>(md));
  if (!confirmDeleteRoom.empty()) {
    if (k == "esc") {
      confirmDeleteRoom.clear();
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
    openEditor(*this, true);
  } else if (isLetterKey(k, 'p')) {
    openEditor(*this, false);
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
    myRoomsPassMode = false;
    myRoomsPassVal.clear();
  } else if (k == "enter") {
    if (myRoomsPassVal.empty()) {
      modalErr = "Пароль не может быть пустым";
    } else {
      sendJoin(*this, myRoomsPassRoom, myRoomsPassVal);
      myRoomsPassMode = false;
      myRoomsPassVal.clear();
      modalErr.clear();
    }
  } else if (k == "backspace") {
    append_edit::backspace(myRoomsPassVal);
  } else if (k == "ctrl+v") {
    append_edit::append(myRoomsPassVal, readClipboard(), std::nullopt);
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(myRoomsPassVal, typed, std::nullopt);
  }
  return Cmd();
}

}  // namespace plumo
