/*
 * Runs two dialogs: the create-room form and the join-room dialog. Key handlers edit the fields
 * held on the model (modalInputs, modalIdx and modalCursor for the form; joinRoom, joinPass and
 * joinField for the join dialog). Enter calls the submit method, which checks the input in order.
 * On the first failure it sets modalErr and leaves the dialog open. Otherwise it sends the
 * request, records the room in pendingRoom and closes the dialog by setting md to modeNone. The
 * view methods render the same state, with modalErr shown under the fields.
 */
#include <algorithm>

#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// The room name's limit in code points, kept both while typing and pasting (insertIntoModal) and
// again on submit.
constexpr std::size_t kRoomNameLimit = 50;
// Caps only typed password characters; pasted text is appended with no limit.
constexpr std::size_t kTypedPasswordLimit = 64;
// An empty password is allowed and means none; a non-empty one needs at least this many code
// points, so "abc" is refused.
constexpr std::size_t kMinRoomPassword = 4;
constexpr int kFormWidth = 80;
// The form is padded with newlines up to this count, so its height stays fixed.
constexpr int kFormLineBreaks = 12;

// With only two fields, each of these keys moves to the other field.
bool isFieldSwitch(std::string_view k) {
  return k == "tab" || k == "shift+tab" || k == "up" || k == "down";
}

// Takes a string rather than a char because the rule character "─" is several bytes in UTF-8.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

Cmd Model::handleModalKey(const tui::KeyEvent& key) {
  // Any key shows the cursor.
  cursorVisible = true;
  const std::string& k = key.name;
  std::string& name = modalInputs[0];
  std::string& password = modalInputs[1];
  const bool onName = modalIdx == 0;
  if (isFieldSwitch(k)) {
    modalIdx = onName ? 1 : 0;
    // When moving from the password back to the name, the cursor goes to the end of the name: a
    // name of three letters puts it at 3.
    if (!onName) modalCursor = static_cast<int64_t>(text::codePointCount(name));
  } else if (k == "enter") {
    submitModal();
  } else if (k == "esc") {
    md = modeNone;
    modalErr.clear();
  } else if (k == "ctrl+v") {
    if (onName) {
      insertIntoModal(0, readClipboard());
    } else {
      // The password is edited only at its end and has no cursor.
      append_edit::append(password, readClipboard(), std::nullopt);
    }
  } else if (k == "backspace" && !onName) {
    append_edit::backspace(password);
  } else if (k == "left" || k == "right" || k == "home" || k == "end" || k == "backspace" ||
             k == "delete") {
    // These keys do nothing while the password is active.
    if (onName) cursor_edit::applyKey(name, modalCursor, k, true);
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    if (onName) {
      insertIntoModal(0, typed);
    } else {
      append_edit::append(password, typed, kTypedPasswordLimit);
    }
  }
  return Cmd();
}

void Model::insertIntoModal(int fieldIdx, std::string_view text) {
  std::string& field = modalInputs[static_cast<std::size_t>(fieldIdx)];
  // Inserts at modalCursor, within kRoomNameLimit code points.
  cursor_edit::insert(field, modalCursor, text, kRoomNameLimit);
}

void Model::submitModal() {
  // The name is trimmed before it is checked and sent; the password is checked and sent exactly as
  // typed.
  const std::string name(text::trimSpace(modalInputs[0]));
  const std::string& password = modalInputs[1];
  // Checks run in this order and stop at the first failure, so a missing connection is reported
  // even for an empty name.
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
  } else if (name.empty()) {
    modalErr = "Имя обязательно";
  } else if (text::codePointCount(name) > kRoomNameLimit) {
    modalErr = "Имя не длиннее 50 символов";
  } else if (!password.empty() && text::codePointCount(password) < kMinRoomPassword) {
    modalErr = "Пароль минимум 4 символа (или оставьте пустым)";
  } else {
    protocol::Message create;
    create.Type = "create_room";
    create.Room = name;
    create.Password = password;
    Send(conn, create);
    // Records the name that was asked for, both as the pending room and as the room being created.
    pendingRoom = name;
    pendingCreateRoom = name;
    md = modeNone;
    // Clears both fields and returns to the name field, so the next opening starts empty.
    modalInputs = {};
    modalIdx = 0;
    modalErr.clear();
  }
}

std::string Model::viewFormModal(std::string_view title) const {
  const std::string header = tui::Style()
                                 .bold()
                                 .foreground(colLightGrey)
                                 .background(colHeaderBg)
                                 .width(kFormWidth)
                                 .render(padRight(" " + std::string(title), kFormWidth));
  const std::string rule = styleHelp.render(repeat("─", kFormWidth));
  const std::string& name = modalInputs[0];
  std::string content = "\n";
  // The name field shows the cursor at modalCursor; the password field below always shows it at
  // the end.
  content += renderInputField({"Имя", name, modalCursor, modalIdx == 0, false, 40}, cursorVisible);
  // The counter counts code points, not bytes, to match the limit.
  content += "  " + styleHelp.render(fmt::format("{} / 50", text::codePointCount(name)));
  content += "\n\n";
  content += renderInputField(
      {"Пароль", modalInputs[1], static_cast<int64_t>(text::codePointCount(modalInputs[1])),
       modalIdx == 1, true, 40},
      cursorVisible);
  content += "\n\n";
  content += modalErr.empty() ? "" : styleError.render(modalErr);
  content += "\n";
  content += styleKey.render("Tab") + styleHelp.render(" — поле, ") + styleKey.render("Enter") +
             styleHelp.render(" — подтвердить, ") + styleKey.render("Esc") +
             styleHelp.render(" — отмена");
  // The form keeps its height whatever the error line holds.
  for (auto breaks = std::count(content.begin(), content.end(), '\n'); breaks < kFormLineBreaks;
       ++breaks) {
    content += "\n";
  }
  const std::string body = tui::Style().padding(1, 2).render(content);
  return styleBorder.width(kFormWidth).render(tui::joinVertical(tui::kLeft, {header, rule, body}));
}

Cmd Model::handleJoinRoomKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  // A reference to the active field; because Tab sets joinField to 0, this is joinRoom unless
  // joinField was set to 1 elsewhere.
  std::string& field = joinField == 0 ? joinRoom : joinPass;
  if (k == "esc") {
    md = modeNone;
    modalErr.clear();
    joinField = 0;
  } else if (k == "tab" || k == "shift+tab") {
    joinField = 0;  // the password row hides; its value is still sent
  } else if (k == "backspace") {
    // Join fields are edited only at their end, with no cursor and no length limit.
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
  // The connection is checked before the name, as in the create form.
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
    return;
  }
  // Only the room name is trimmed; the password is sent unchanged.
  const std::string name(text::trimSpace(joinRoom));
  if (name.empty()) {
    modalErr = "Имя обязательно";
    return;
  }
  protocol::Message join;
  join.Type = "join_room";
  join.Room = name;
  join.Password = joinPass;
  Send(conn, join);
  pendingRoom = name;
  // Keeps the password that was sent, together with the pending room name.
  pendingJoinPass = joinPass;
  md = modeNone;
  modalErr.clear();
  joinField = 0;
}

std::string Model::viewJoinRoomModal() const {
  std::string content = styleTitle.render("Войти в комнату") + "\n\n";
  content +=
      renderInputField({"Имя", joinRoom, static_cast<int64_t>(text::codePointCount(joinRoom)),
                        joinField == 0, false, 30},
                       cursorVisible);
  // The password row and its Tab hint appear only while joinField is 1.
  if (joinField == 1) {
    content += "\n" + renderInputField(
                          {"Пароль", joinPass, static_cast<int64_t>(text::codePointCount(joinPass)),
                           true, true, 30},
                          cursorVisible);
  }
  if (!modalErr.empty()) content += "\n\n" + styleError.render(modalErr);
  content += "\n\n";
  if (joinField == 1) content += styleKey.render("Tab") + styleHelp.render(" — переключить, ");
  content += styleKey.render("Enter") + styleHelp.render(" — войти, ") + styleKey.render("Esc") +
             styleHelp.render(" — отмена");
  return styleBorder.padding(2, 4).render(content);
}

}  // namespace plumo
