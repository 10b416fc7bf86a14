#include "app/model.hpp"
#include "app/theme.hpp"
#include "text/case.hpp"

namespace plumo {

namespace {

constexpr int kFooterButtons = 7;
constexpr int kMemberSelectionRows = 9;

}  // namespace

void Model::cycleFocus(int dir) {
  const bool room = !currentRoom.empty();
  Focus next = focus;
  switch (focus) {
    case focusInput:
      next = dir > 0 ? (room ? focusMembers : focusFooter) : focusFooter;
      break;
    case focusFooter:
      next = dir > 0 ? focusInput : (room ? focusMembers : focusInput);
      break;
    case focusMembers:
      next = dir > 0 ? focusFooter : focusInput;
      break;
  }
  if (next == focusMembers && !room) next = focusInput;
  focus = next;
  if (focus == focusInput) {
    input.focus();
  } else {
    input.blur();
  }
}

void Model::moveFooter(int dir) {
  for (int step = 0; step < kFooterButtons; ++step) {
    footerIdx = static_cast<FooterBtn>((footerIdx + dir + kFooterButtons) % kFooterButtons);
    if (footerIdx != btnAdmin || isAdminOfCurrentRoom()) return;
  }
}

// The selection stays within the first nine of the ten drawn rows, so the row below it is
// always in view.
void Model::moveMember(bool down) {
  const roomInfo* room = currentRoomInfo();
  if (!room || room->MemberList.empty()) return;
  const auto n = static_cast<int64_t>(room->MemberList.size());
  if (down && memberIdx < n - 1) ++memberIdx;
  if (!down && memberIdx > 0) --memberIdx;
  if (memberIdx < memberScroll) memberScroll = memberIdx;
  if (memberIdx >= memberScroll + kMemberSelectionRows) {
    memberScroll = memberIdx - (kMemberSelectionRows - 1);
  }
}

Cmd Model::activateFooter() {
  if (footerIdx == btnExit) {
    leaveChat();
    return Cmd();
  }
  if (!Alive(conn)) {
    addLine(styleError.render("[!] Нет соединения с сервером"), 0);
    return Cmd();
  }
  protocol::Message listRequest;
  switch (footerIdx) {
    case btnJoinRoom:
      openRoomBrowser();
      listRequest.Type = "list_rooms";
      break;
    case btnMyRooms:
      md = modeMyRooms;
      myRoomsList = history ? history->MyRoomsList() : std::vector<store::RoomEntry>{};
      myRoomsIdx = myRoomsScroll = 0;
      modalErr.clear();
      // A question or prompt left open when the dialog was closed from outside (a kick,
      // leaving the chat) must not greet the next opening: Enter would delete that room.
      confirmDeleteRoom.clear();
      myRoomsPassMode = false;
      myRoomsPassVal.clear();
      listRequest.Type = "list_my_rooms";
      break;
    case btnAddRoom:
      openCreateRoomForm();
      break;
    case btnDeleteRoom:
      md = modeDeleteRoom;
      myRoomsList.clear();
      if (history) {
        for (const store::RoomEntry& e : history->MyRoomsList()) {
          if (e.IsAdmin) myRoomsList.push_back(e);
        }
      }
      myRoomsIdx = myRoomsScroll = 0;
      modalErr.clear();
      listRequest.Type = "list_my_rooms";
      break;
    case btnAdmin:
      openAdminDialog();
      break;
    case btnHelp:
      md = modeHelp;
      break;
    case btnExit:
      break;
  }
  if (!listRequest.Type.empty() && Alive(conn)) Send(conn, listRequest);
  return Cmd();
}

void Model::openRoomBrowser() {
  md = modeRoomBrowser;
  roomBrowserList.clear();
  roomBrowserFiltered.clear();
  roomBrowserIdx = roomBrowserScroll = roomBrowserFocus = 0;
  roomBrowserQuery.clear();
  roomBrowserErr.clear();
  roomBrowserPass.clear();
  roomBrowserPassMode = false;
}

void Model::openCreateRoomForm() {
  md = modeCreateRoom;
  modalInputs = {};
  modalIdx = 0;
  modalCursor = 0;
  modalErr.clear();
}

// Owner names are display names: the room's owner is compared with the user's display name.
const roomInfo* Model::currentRoomInfo() const {
  auto it = rooms.find(text::toLower(currentRoom));
  return it == rooms.end() ? nullptr : it->second.get();
}

bool Model::isAdminOfCurrentRoom() const {
  const roomInfo* room = currentRoom.empty() ? nullptr : currentRoomInfo();
  if (!room) return false;
  if (!room->Owner.empty() && text::equalFold(room->Owner, display)) return true;
  for (const protocol::Member& m : room->MemberList) {
    if (text::equalFold(m.Login, login) && (m.IsOwner || m.IsModerator)) return true;
  }
  return false;
}

bool Model::isOwnerOfCurrentRoom() const {
  const roomInfo* room = currentRoom.empty() ? nullptr : currentRoomInfo();
  if (!room) return false;
  if (!room->Owner.empty() && text::equalFold(room->Owner, display)) return true;
  for (const protocol::Member& m : room->MemberList) {
    if (text::equalFold(m.Login, login)) return m.IsOwner;
  }
  return false;
}

}  // namespace plumo
