/*
 * Handles the chat screen's keys and the sending of input. handleChatKey checks its key and focus
 * cases in a fixed order and returns at the first match. Keys left over reach the input editor
 * only while it has focus, and editing keys then also send a typing notice to the current room.
 * sendInput cleans and checks the text, then sends either a direct message for "/msg" lines or a
 * room message. startDirectToMember and pasteIntoInput fill the input from the member list or the
 * clipboard.
 */
#include <algorithm>

#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/sanitize.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

constexpr std::string_view kMsgFormatError = "[!] Формат: /msg @login текст";

// Ctrl+V and each listed Cyrillic-letter variant, lower and upper case, count as paste.
bool isPasteKey(std::string_view name) {
  return name == "ctrl+v" || name == "ctrl+м" || name == "ctrl+М" || name == "ctrl+ь" ||
         name == "ctrl+Ь";
}

// Keys that move or confirm rather than edit: they send no typing notice.
bool isNonEditingKey(std::string_view name) {
  static constexpr std::string_view keys[] = {
      "enter", "up",     "down", "left", "right",  "esc",        "tab",       "shift+tab",
      "pgup",  "pgdown", "home", "end",  "ctrl+j", "ctrl+enter", "ctrl+home", "ctrl+end"};
  return std::find(std::begin(keys), std::end(keys), name) != std::end(keys);
}

}  // namespace

Cmd Model::handleChatKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "tab" || k == "shift+tab") {
    cycleFocus(k == "tab" ? 1 : -1);
    // A blink command is returned only when the focus lands in the input, which needs its cursor
    // started.
    return focus == focusInput ? inputBlinkCmd(input.startBlink()) : Cmd();
  }
  // Esc in other focuses falls through and reaches the editor only if the input is focused.
  if (k == "esc" && focus == focusMembers) {
    focus = focusInput;
    return inputBlinkCmd(input.focus());
  }
  if (k == "enter" && focus == focusFooter) return activateFooter();
  if (k == "enter" && focus == focusMembers) return startDirectToMember();
  if (k == "enter" && focus == focusInput) {
    sendInput();
    return Cmd();
  }
  if ((k == "up" || k == "down") && focus == focusMembers) {
    moveMember(k == "down");
    return Cmd();
  }
  // Up and Down recall earlier input only when recallInput reports a change; otherwise they fall
  // through to the editor's own handling.
  if ((k == "up" || k == "down") && focus == focusInput && recallInput(k == "up")) {
    return inputBlinkCmd(input.startBlink());
  }
  // With the footer focused, Up and Down scroll the messages by one line; reaching the top may
  // load older history.
  if ((k == "up" || k == "down") && focus == focusFooter) {
    k == "up" ? msgViewport.lineUp(messages, 1) : msgViewport.lineDown(messages, 1);
    if (k == "up") checkHistoryPaging();
    return Cmd();
  }
  if ((k == "left" || k == "right") && focus == focusFooter) {
    moveFooter(k == "left" ? -1 : 1);
    return Cmd();
  }
  if (k == "pgup" || k == "pgdown") {
    k == "pgup" ? msgViewport.pageUp(messages) : msgViewport.pageDown(messages);
    if (k == "pgup") checkHistoryPaging();
    return Cmd();
  }
  // The help window promises these jump to the start and the end of the history; in the input
  // plain Home and End move the cursor, as in any line editor, and Ctrl jumps the history.
  const bool jumpsHistory =
      k == "ctrl+home" || k == "ctrl+end" || ((k == "home" || k == "end") && focus != focusInput);
  if (jumpsHistory) {
    k.ends_with("home") ? msgViewport.gotoTop(messages) : msgViewport.gotoBottom();
    return Cmd();
  }
  // The newline goes into the input whichever area has the focus.
  if (k == "ctrl+j" || k == "ctrl+enter") {
    input.insertString("\n");
    return Cmd();
  }
  // A paste key is consumed even when nothing is pasted, so it never reaches the editor.
  if (isPasteKey(k)) {
    if (focus == focusInput && !currentRoom.empty()) pasteIntoInput();
    return Cmd();
  }
  if (k == "ctrl+a") {
    // Opened whenever a room is open; the admin check here is not the footer's
    // isAdminOfCurrentRoom.
    if (!currentRoom.empty()) openAdminDialog();
    return Cmd();
  }
  if (focus != focusInput) return Cmd();
  Cmd blink = inputBlinkCmd(input.update(key));
  // Each editing key sends a notice while connected in a room; a failed send is ignored.
  if (!currentRoom.empty() && Alive(conn) && !isNonEditingKey(k)) {
    sendIgnoringFailure(conn, typingNotice(currentRoom));
  }
  return blink;
}

void Model::checkHistoryPaging() {
  // historyLoading keeps repeated scrolling at the top from asking for the same page twice.
  if (msgViewport.atTop(messages) && hasMoreHistory && !historyLoading) requestMoreHistory();
}

void Model::sendInput() {
  if (currentRoom.empty() || !Alive(conn)) return;
  const std::string value = input.value();
  // The text is trimmed before sanitizing, and the length check counts code points of the cleaned
  // text, not bytes.
  const std::string text = text::sanitize(text::trimSpace(value));
  if (text.empty()) return;
  const std::size_t count = text::codePointCount(text);
  if (count > static_cast<std::size_t>(kMessageLimit)) {
    addLine(styleError.render(
                fmt::format("[!] Сообщение слишком длинное ({} / {})", count, kMessageLimit)),
            0);
    return;
  }
  protocol::Message out;
  // For "/msg @bob hi there", rest is "@bob hi there", the first space is at 4, `to` becomes "bob"
  // and body "hi there".
  if (text.starts_with("/msg ")) {
    const std::string_view rest = text::trimSpace(std::string_view(text).substr(5));
    const std::size_t space = rest.find(' ');
    // "/msg bob" has no space after the name and gets the format error.
    if (space == std::string_view::npos) {
      addLine(styleError.render(std::string(kMsgFormatError)), 0);
      return;
    }
    std::string_view to = rest.substr(0, space);
    if (to.starts_with('@')) to.remove_prefix(1);
    const std::string_view body = text::trimSpace(rest.substr(space + 1));
    if (to.empty() || body.empty()) {
      addLine(styleError.render(std::string(kMsgFormatError)), 0);
      return;
    }
    // Case-insensitive, so "/msg @Me" is refused when the login is "me".
    if (text::equalFold(to, login)) {
      addLine(styleError.render("[!] Нельзя писать себе"), 0);
      return;
    }
    // Emoji are applied to the body only, never to the recipient.
    out = directMessageRequest(currentRoom, std::string(to), applyEmoji(body));
  } else {
    out = roomMessageRequest(currentRoom, applyEmoji(text));
  }
  sendIgnoringFailure(conn, out);
  // The cleaned text, before emoji, is what is remembered for recall, so a recalled "/msg" line
  // keeps its prefix.
  rememberSentInput(text);
  input.reset();
}

Cmd Model::startDirectToMember() {
  const roomInfo* room = currentRoomInfo();
  // Guards against a stale index after the member list has shrunk.
  if (room && memberIdx >= 0 && memberIdx < static_cast<int64_t>(room->MemberList.size())) {
    const protocol::Member& member = room->MemberList[static_cast<std::size_t>(memberIdx)];
    // On the user's own row the input is left as it was, but the focus still moves there.
    if (!text::equalFold(member.Login, login)) {
      input.reset();
      // The member's ID is used when present, the login otherwise.
      input.setValue("/msg @" + (member.ID.empty() ? member.Login : member.ID) + " ");
    }
  }
  focus = focusInput;
  return inputBlinkCmd(input.focus());
}

void Model::pasteIntoInput() {
  std::string pasted = readClipboard();
  while (!pasted.empty() && (pasted.back() == '\n' || pasted.back() == '\r')) pasted.pop_back();
  if (pasted.empty()) return;
  input.insertString(pasted);  // the widget cuts it to the room left under its limit
}

}  // namespace plumo
