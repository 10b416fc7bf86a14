#include <algorithm>

#include "app/model.hpp"
#include "app/theme.hpp"
#include "text/case.hpp"

namespace plumo {

namespace {

constexpr int kFooterButtons = 7;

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
  // The selection stays off the last drawn row, which shows the member below it.
  const int64_t selectionRows = std::max<int64_t>(memberRowsShown() - 1, 1);
  if (memberIdx >= memberScroll + selectionRows) memberScroll = memberIdx - (selectionRows - 1);
}

// Ten rows, fewer on a terminal too short for them: the panel (its rows, title, rule and
// range line) is then no taller than the message pane beside it.
int64_t Model::memberRowsShown() const {
  return std::clamp<int64_t>(msgViewport.height() - 1, 1, 10);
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
  switch (footerIdx) {
    case btnJoinRoom:
      openRoomBrowser();
      break;
    case btnMyRooms:
      openMyRooms();
      break;
    case btnAddRoom:
      openCreateRoomForm();
      break;
    case btnDeleteRoom:
      openDeleteRoomList();
      break;
    case btnAdmin:
      openAdminDialog();
      break;
    case btnHelp:
      openHelp();
      break;
    case btnExit:
      break;
  }
  return Cmd();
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
