/*
 * Runs the create-room form, keeping its state in createForm (a CreateRoomState) and taking its
 * limits from protocol::limits. openCreateRoomForm resets that state and opens the form.
 * handleModalKey then edits the name at a cursor and the password only at its end, and Enter calls
 * submitModal. submitModal checks the input, sends the request and closes the form. viewFormModal
 * fits the form to the terminal: it narrows below 82 columns and drops its vertical padding on
 * short screens.
 */
#include <algorithm>

#include "app/input_field.hpp"
#include "app/input_limits.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "protocol/limits.hpp"
#include "text/repeat.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kFormWidth = 80;
// The content is padded with newlines up to this count, so the form keeps its height whatever the
// error line holds.
constexpr int kFormLineBreaks = 12;

// With only two fields, each of these keys moves to the other field.
bool isFieldSwitch(std::string_view k) {
  return k == "tab" || k == "shift+tab" || k == "up" || k == "down";
}

}  // namespace

void Model::openCreateRoomForm() {
  md = modeCreateRoom;
  // A fresh state means each opening starts with empty fields, the name field active and the
  // cursor at 0.
  createForm = CreateRoomState{};
  modalErr.clear();
}

Cmd Model::handleModalKey(const tui::KeyEvent& key) {
  // Any key shows the cursor.
  cursorVisible = true;
  const std::string& k = key.name;
  std::string& name = createForm.modalInputs[0];
  std::string& password = createForm.modalInputs[1];
  const bool onName = createForm.modalIdx == 0;
  if (isFieldSwitch(k)) {
    createForm.modalIdx = onName ? 1 : 0;
    // When moving from the password back to the name, the cursor goes to the end of the name: a
    // name of five letters puts it at 5.
    if (!onName) createForm.modalCursor = static_cast<int64_t>(text::codePointCount(name));
  } else if (k == "enter") {
    submitModal();
  } else if (k == "esc") {
    md = modeNone;
    modalErr.clear();
  } else if (k == "ctrl+v") {
    if (onName) {
      insertIntoModal(0, readClipboard());
    } else {
      // Pasting into the password has no length limit; only typed characters are capped.
      append_edit::append(password, readClipboard(), std::nullopt);
    }
  } else if (k == "backspace" && !onName) {
    // Backspace on the password is caught here; on the name it falls through to cursor_edit below.
    append_edit::backspace(password);
  } else if (k == "left" || k == "right" || k == "home" || k == "end" || k == "backspace" ||
             k == "delete") {
    // Cursor keys do nothing while the password is active.
    if (onName) cursor_edit::applyKey(name, createForm.modalCursor, k, true);
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    if (onName) {
      insertIntoModal(0, typed);
    } else {
      // Typed password characters stop at kTypedPasswordChars.
      append_edit::append(password, typed, kTypedPasswordChars);
    }
  }
  return Cmd();
}

void Model::insertIntoModal(int fieldIdx, std::string_view text) {
  std::string& field = createForm.modalInputs[static_cast<std::size_t>(fieldIdx)];
  // Inserts at the cursor, within the protocol's room-name limit in code points.
  cursor_edit::insert(field, createForm.modalCursor, text, protocol::limits::kRoomNameChars);
}

void Model::submitModal() {
  // The name is trimmed before it is checked and sent; the password is taken as typed.
  const std::string name(text::trimSpace(createForm.modalInputs[0]));
  const std::string& password = createForm.modalInputs[1];
  // Checks run in order and stop at the first failure, which leaves the form open with its inputs.
  if (!Alive(conn)) {
    modalErr = "Нет соединения с сервером";
  } else if (name.empty()) {
    modalErr = "Имя обязательно";
  } else if (text::codePointCount(name) > protocol::limits::kRoomNameChars) {
    modalErr = fmt::format("Имя не длиннее {} символов", protocol::limits::kRoomNameChars);
  } else if (!password.empty() &&
             text::codePointCount(password) < protocol::limits::kMinRoomPasswordChars) {
    modalErr = fmt::format("Пароль минимум {} символа (или оставьте пустым)",
                           protocol::limits::kMinRoomPasswordChars);
  } else {
    // A failed write is not reported here; a connection that cannot be written to ends, and its
    // end is handled as a disconnection.
    sendIgnoringFailure(conn, createRoomRequest(name, password));
    // Records the requested name both as the pending room and as the room being created.
    pendingRoom = name;
    pendingCreateRoom = name;
    md = modeNone;
    // Clears both fields and returns to the name field.
    createForm.modalInputs = {};
    createForm.modalIdx = 0;
    modalErr.clear();
  }
}

std::string Model::viewCreateRoomModal() const {
  return viewFormModal("Создать комнату");
}

std::string Model::viewFormModal(std::string_view title) const {
  // Narrower than 80 columns where the terminal is: the fields and the key help still fit.
  const int formWidth =
      width > 0 ? std::min<int>(kFormWidth, static_cast<int>(width) - 2) : kFormWidth;
  const std::string header = tui::Style()
                                 .bold()
                                 .foreground(colLightGrey)
                                 .background(colHeaderBg)
                                 .width(formWidth)
                                 .render(padRight(" " + std::string(title), formWidth));
  // The rule is as wide as the form, so it follows the narrowing too.
  const std::string rule = styleHelp.render(text::repeat("─", formWidth));
  const std::string& name = createForm.modalInputs[0];
  std::string content = "\n";
  content += renderInputField(
      {"Имя", name, createForm.modalCursor, createForm.modalIdx == 0, false, 40}, cursorVisible);
  // The counter shows code points against the protocol limit.
  content += "  " + styleHelp.render(fmt::format("{} / {}", text::codePointCount(name),
                                                 protocol::limits::kRoomNameChars));
  content += "\n\n";
  content +=
      renderInputField({"Пароль", createForm.modalInputs[1],
                        static_cast<int64_t>(text::codePointCount(createForm.modalInputs[1])),
                        createForm.modalIdx == 1, true, 40},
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
  // Header, rule, border and the blank line above and below the content; on the shortest
  // terminals those two blank lines go.
  const int64_t otherLines = 6;
  // Drops the padding only when the padded form would not fit: 12 content lines plus 6 is 18, so a
  // terminal 17 lines high gets 0, while an unknown height keeps 1.
  const int padV = height > 0 && tui::height(content) + otherLines > height ? 0 : 1;
  const std::string body = tui::Style().padding(padV, 2).render(content);
  return styleBorder.width(formWidth).render(tui::joinVertical(tui::kLeft, {header, rule, body}));
}

}  // namespace plumo
