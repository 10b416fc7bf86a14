#include <algorithm>
#include <utility>

#include "app/command_keys.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/quote.hpp"

namespace plumo {

namespace {

constexpr int64_t kDeleteListRows = 15;
constexpr int64_t kMinDeleteListRows = 2;
// Lines of the dialog besides its rows: border, padding, title, note, range line, error line,
// help line and the blank lines between them.
constexpr int64_t kDeleteDialogLines = 15;

// Fifteen rows at most, fewer on a terminal too short for them, so that the range line and
// the help line stay on the screen.
int64_t deleteListRows(int64_t terminalHeight) {
  if (terminalHeight <= 0) return kDeleteListRows;
  return std::clamp(terminalHeight - kDeleteDialogLines, kMinDeleteListRows, kDeleteListRows);
}

}  // namespace

void Model::openDeleteRoomList() {
  md = modeDeleteRoom;
  myRooms.myRoomsList = ownedRoomsList();
  myRooms.myRoomsIdx = myRooms.myRoomsScroll = 0;
  myRooms.confirmDeleteRoom.clear();
  modalErr.clear();
  if (Alive(conn)) sendIgnoringFailure(conn, listMyRoomsRequest());
}

std::vector<store::RoomEntry> Model::ownedRoomsList() const {
  std::vector<store::RoomEntry> owned;
  if (!history) return owned;
  for (store::RoomEntry& e : history->MyRoomsList()) {
    if (e.IsAdmin) owned.push_back(std::move(e));
  }
  return owned;
}

Cmd Model::handleDeleteRoomKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  MyRoomsState& s = myRooms;
  const auto n = static_cast<int64_t>(s.myRoomsList.size());
  const int64_t rows = deleteListRows(height);
  if (!s.confirmDeleteRoom.empty()) {
    if (k == "esc") {
      s.confirmDeleteRoom.clear();
    } else if (k == "enter") {
      deleteSelectedRoom();
    }
    return Cmd();
  }
  if (k == "up" || isCommandKey(k, 'k')) {
    // After a deletion nothing is selected: either arrow selects again from the top.
    s.myRoomsIdx = s.myRoomsIdx > 0 ? s.myRoomsIdx - 1 : 0;
    if (s.myRoomsIdx < s.myRoomsScroll) s.myRoomsScroll = s.myRoomsIdx;
  } else if (k == "down" || isCommandKey(k, 'j')) {
    if (s.myRoomsIdx < n - 1) ++s.myRoomsIdx;
    if (s.myRoomsIdx >= s.myRoomsScroll + rows) s.myRoomsScroll = s.myRoomsIdx - (rows - 1);
  } else if (k == "esc") {
    md = modeNone;
    modalErr.clear();
  } else if (k == "enter" && n > 0) {
    askToDeleteSelectedRoom();
  }
  return Cmd();
}

// Enter asks first, as the my-rooms list does: one key too many must not delete a room.
void Model::askToDeleteSelectedRoom() {
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
    return;
  }
  const store::RoomEntry* selected = myRooms.selected();
  if (!selected) return;
  if (!selected->IsAdmin) {
    modalErr = "Удалить можно только комнаты, где вы админ";
    return;
  }
  modalErr.clear();
  myRooms.confirmDeleteRoom = selected->Name;
}

void Model::deleteSelectedRoom() {
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
    return;
  }
  const std::string room = std::exchange(myRooms.confirmDeleteRoom, {});
  sendIgnoringFailure(conn, deleteRoomRequest(room));
  if (history) history->ForgetRoom(room);
  // The message list keeps its lines until the server's notice of the deletion arrives.
  if (text::equalFold(currentRoom, room)) currentRoom.clear();
  if (text::equalFold(pendingRoom, room)) pendingRoom.clear();
  myRooms.replaceRows(ownedRoomsList());
  // The selection does not move on to the next room: nothing is selected until an arrow key.
  myRooms.myRoomsIdx = -1;
  if (myRooms.myRoomsList.empty()) md = modeNone;
  modalErr.clear();
}

// The server's list of the user's rooms, once remembered.
void Model::deleteListOnRooms() {
  if (md == modeDeleteRoom) myRooms.replaceRows(ownedRoomsList());
}

std::string Model::viewDeleteRoomModal() const {
  std::string content = styleTitle.render("Удалить комнату") + "\n\n" +
                        styleHelp.render("Удалить можно только комнаты, где вы админ.") + "\n\n";
  const auto n = static_cast<int64_t>(myRooms.myRoomsList.size());
  if (n == 0) {
    content += styleHelp.render("  (нет комнат для удаления)") + "\n";
  } else {
    const int64_t first = std::clamp<int64_t>(myRooms.myRoomsScroll, 0, n - 1);
    const int64_t rows = deleteListRows(height);
    const int64_t end = std::min(first + rows, n);
    const tui::Style selected = tui::Style().foreground(colAccent).bold();
    for (int64_t i = first; i < end; ++i) {
      const std::string& name = myRooms.myRoomsList[static_cast<std::size_t>(i)].Name;
      content += i == myRooms.myRoomsIdx ? selected.render("> " + name) : "  " + name;
      content += "  " + styleHelp.render("(админ)") + "\n";
    }
    if (n > rows) {
      content += "\n" + styleHelp.render(fmt::format("  {}–{} из {}", first + 1, end, n));
    }
  }
  if (!modalErr.empty()) content += "\n" + styleError.render(modalErr);
  if (!myRooms.confirmDeleteRoom.empty()) {
    content += "\n\n" + styleError.render(fmt::format("Удалить {}? (Enter — да, Esc — нет)",
                                                      text::quote(myRooms.confirmDeleteRoom)));
  } else {
    content += "\n\n" + styleKey.render("↑/↓") + styleHelp.render(" — выбор, ") +
               styleKey.render("Enter") + styleHelp.render(" — удалить, ") +
               styleKey.render("Esc") + styleHelp.render(" — отмена");
  }
  return styleBorder.padding(2, 4).render(content);
}

}  // namespace plumo
