/*
 * Runs the join-room form: it opens with the pending room filled in, edits the name or the
 * password as keys arrive, sends the join and draws the form. Each key writes into the field
 * joinField selects. A submit trims the name, sends it with the password, records both as
 * pendingRoom and pendingJoinPass and closes the form. The password row is drawn only while
 * joinField is 1.
 */
#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo {

// `field` 1 shows the password row as well, for a room that asks for its password.
void Model::openJoinFormForPendingRoom(std::string error, int64_t field) {
  md = modeJoinRoom;
  // The name comes back from pendingRoom, which submitJoinRoom sets to the trimmed name, while the
  // password is always asked again.
  joinForm.joinRoom = pendingRoom;
  joinForm.joinPass.clear();
  joinForm.joinField = field;
  modalErr = std::move(error);
}

Cmd Model::handleJoinRoomKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  // Chosen once per key: joinField 0 edits the name, and any other value edits the password.
  std::string& field = joinForm.joinField == 0 ? joinForm.joinRoom : joinForm.joinPass;
  if (k == "esc") {
    md = modeNone;
    modalErr.clear();
    joinForm.joinField = 0;
  } else if (k == "tab" || k == "shift+tab") {
    joinForm.joinField = 0;  // the password row hides; its value is still sent
  } else if (k == "backspace") {
    append_edit::backspace(field);
  } else if (k == "ctrl+v") {
    append_edit::append(field, readClipboard(), std::nullopt);
  } else if (k == "enter") {
    submitJoinRoom();
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(field, typed, std::nullopt);
  }
  return Cmd();
}

void Model::submitJoinRoom() {
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
    return;
  }
  // Only the name is trimmed; the password goes out as typed. For example, "  lobby " is sent and
  // remembered as "lobby".
  const std::string name(text::trimSpace(joinForm.joinRoom));
  if (name.empty()) {
    modalErr = "Имя обязательно";
    return;
  }
  // The send's result is ignored, and the pending name and password are recorded after it either
  // way, so a later answer about this room can be compared with pendingRoom.
  sendIgnoringFailure(conn, joinRoomRequest(name, joinForm.joinPass));
  pendingRoom = name;
  pendingJoinPass = joinForm.joinPass;
  md = modeNone;
  modalErr.clear();
  // Back to the name row, so the form draws without the password row until an opener sets 1 again.
  joinForm.joinField = 0;
}

std::string Model::viewJoinRoomModal() const {
  std::string content = styleTitle.render("Войти в комнату") + "\n\n";
  content += renderInputField(
      {"Имя", joinForm.joinRoom, static_cast<int64_t>(text::codePointCount(joinForm.joinRoom)),
       joinForm.joinField == 0, false, 30},
      cursorVisible);
  // Without this row, the name field is drawn as the focused one.
  if (joinForm.joinField == 1) {
    content +=
        "\n" + renderInputField(
                   {"Пароль", joinForm.joinPass,
                    static_cast<int64_t>(text::codePointCount(joinForm.joinPass)), true, true, 30},
                   cursorVisible);
  }
  if (!modalErr.empty()) content += "\n\n" + styleError.render(modalErr);
  content += "\n\n";
  // The Tab hint appears only alongside the password row, the only state in which Tab changes
  // anything visible.
  if (joinForm.joinField == 1)
    content += styleKey.render("Tab") + styleHelp.render(" — переключить, ");
  content += styleKey.render("Enter") + styleHelp.render(" — войти, ") + styleKey.render("Esc") +
             styleHelp.render(" — отмена");
  return styleBorder.padding(2, 4).render(content);
}

}  // namespace plumo
