#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "protocol/limits.hpp"
#include "text/case.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kRoomFormFieldWidth = 40;

bool isCursorKey(std::string_view k) {
  return k == "left" || k == "right" || k == "home" || k == "end" || k == "backspace" ||
         k == "delete";
}

}  // namespace

// The dialog edits the selected row of the my-rooms list: in rename mode with the name and
// the cursor after it filled in, in password mode with both fields empty. Only rooms the
// user administers can be edited.
void Model::openEditRoom(bool rename) {
  const store::RoomEntry* room = myRooms.selected();
  if (!room) return;
  if (!room->IsAdmin) {
    modalErr = rename ? "Редактировать можно только свои комнаты"
                      : "Менять пароль можно только у своих комнат";
    return;
  }
  md = modeEditRoom;
  editRoom.editRoomMode = rename ? "rename" : "password";
  editRoom.editRoomName = rename ? room->Name : "";
  editRoom.editCursor = rename ? static_cast<int64_t>(text::codePointCount(room->Name)) : 0;
  editRoom.editRoomPass.clear();
  createForm.modalIdx = 0;
  modalErr.clear();
}

Cmd Model::handleEditRoomKey(const tui::KeyEvent& key) {
  cursorVisible = true;
  const std::string& k = key.name;
  const bool rename = editRoom.editRoomMode == "rename";
  if (k == "esc") {
    md = modeMyRooms;
    modalErr.clear();
  } else if (k == "enter") {
    submitEditRoom();
  } else if (k == "ctrl+v") {
    // A paste is not held to the name's limit; the submit refuses a name that grew too long.
    if (rename) {
      cursor_edit::insert(editRoom.editRoomName, editRoom.editCursor, readClipboard(), 0);
    } else {
      append_edit::append(editRoom.editRoomPass, readClipboard(), std::nullopt);
    }
  } else if (isCursorKey(k)) {
    if (rename) {
      cursor_edit::applyKey(editRoom.editRoomName, editRoom.editCursor, k, true);
    } else if (k == "backspace") {
      append_edit::backspace(editRoom.editRoomPass);
    }
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    if (rename) {
      cursor_edit::insert(editRoom.editRoomName, editRoom.editCursor, typed,
                          protocol::limits::kRoomNameChars);
    } else {
      append_edit::append(editRoom.editRoomPass, typed, std::nullopt);
    }
  }
  return Cmd();
}

void Model::submitEditRoom() {
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
    return;
  }
  const store::RoomEntry* room = myRooms.selected();
  if (!room) return;
  protocol::Message edit;
  if (editRoom.editRoomMode == "rename") {
    const std::string name(text::trimSpace(editRoom.editRoomName));
    if (name.empty()) {
      modalErr = "Имя не может быть пустым";
      return;
    }
    if (text::codePointCount(name) > protocol::limits::kRoomNameChars) {
      modalErr = fmt::format("Имя не длиннее {} символов", protocol::limits::kRoomNameChars);
      return;
    }
    if (text::equalFold(name, room->Name)) {
      modalErr = "Имя не изменилось";
      return;
    }
    edit = renameRoomRequest(room->Name, name);
  } else if (editRoom.editRoomPass.empty()) {
    edit = clearRoomPasswordRequest(room->Name);
  } else if (text::codePointCount(editRoom.editRoomPass) <
             protocol::limits::kMinRoomPasswordChars) {
    modalErr = fmt::format("Пароль должен быть не короче {} символов или пустым (снять пароль)",
                           protocol::limits::kMinRoomPasswordChars);
    return;
  } else {
    // Sent as typed: blanks around a password are part of it.
    edit = setRoomPasswordRequest(room->Name, editRoom.editRoomPass);
  }
  // The remembered rooms keep their old name and password until the server's answer.
  sendIgnoringFailure(conn, edit);
  md = modeNone;
  modalErr.clear();
}

std::string Model::viewEditRoomModal() const {
  std::string content;
  if (editRoom.editRoomMode == "rename") {
    content = styleTitle.render("Переименовать комнату") + "\n\n" +
              renderInputField({"Имя", editRoom.editRoomName, editRoom.editCursor, true, false,
                                kRoomFormFieldWidth},
                               cursorVisible) +
              "  " +
              styleHelp.render(fmt::format("{} / {}", text::codePointCount(editRoom.editRoomName),
                                           protocol::limits::kRoomNameChars)) +
              "\n\n" + styleHelp.render("←/→ — курсор, Home/End, Enter — сохранить, Esc — назад");
  } else {
    content = styleTitle.render("Сменить пароль комнаты") + "\n\n" +
              renderInputField({"Пароль", editRoom.editRoomPass,
                                static_cast<int64_t>(text::codePointCount(editRoom.editRoomPass)),
                                true, true, kRoomFormFieldWidth},
                               cursorVisible) +
              "\n\n" +
              styleHelp.render("Enter — сохранить, пустое поле = снять пароль, Esc — назад");
  }
  // The field's four lines already give the dialog its least height of eight lines.
  content += "\n";
  if (!modalErr.empty()) content += "\n" + styleError.render(modalErr);
  // The 40-cell field with its counter leaves no room for the side padding on the narrowest
  // terminals.
  const int side = width > 0 && tui::width(content) + 10 > width ? 1 : 4;
  return styleBorder.padding(2, side).render(content);
}

}  // namespace plumo
