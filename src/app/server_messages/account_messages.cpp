#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/password_notices.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "platform/log.hpp"
#include "protocol/notices.hpp"
#include "store/bcrypt.hpp"
#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"

namespace plumo {

namespace notices = protocol::notices;

namespace {

constexpr std::string_view kLoginFailText =
    "Неверный логин или пароль. Проверьте раскладку и Caps Lock.";
constexpr std::string_view kConnectionLost =
    "⚠︎ Соединение потеряно. Переподключение через 10 "
    "сек...";

}  // namespace

void Model::dropConnection() {
  Close(conn);
  conn.reset();
}

void Model::handlePing() {
  if (Alive(conn)) sendIgnoringFailure(conn, pongReply());
}

void Model::handleError(const protocol::Message& msg) {
  logf("[client] error: code={} text={}", text::quote(msg.Code), text::quote(msg.Text));
  addLine(styleError.render("[!] " + msg.Text), 0);
  // Drawn behind an open dialog the line goes unseen: the dialog shows it too, unless what
  // follows opens a form with words of its own.
  if (std::string* dialogError = openDialogErrorLine()) *dialogError = msg.Text;
  // A refused password the user gave is named as such; a join sent without one asks for it.
  const std::string askPassword =
      pendingJoinPass.empty() ? std::string("Введите пароль комнаты") : msg.Text;
  if (!pendingCreateRoom.empty()) {
    pendingCreateRoom.clear();
    pendingRoom.clear();
  }
  const std::string& code = msg.Code;
  const auto roomNotFound = [this] {
    if (!pendingRoom.empty()) {
      openJoinFormForPendingRoom(
          fmt::format("Комнаты {} не существует. Проверьте название.", text::quote(pendingRoom)),
          0);
    }
    pendingRoom.clear();
    pendingJoinPass.clear();
  };
  if (code == "banned" || code == "not_member" || code == "room_closed") {
    pendingRoom.clear();
  } else if (code == "already_online" || code == "bad_first_message") {
    dropConnection();
    scr = screenMenu;
    md = modeNone;
    focus = focusInput;
    statusMsg = "Ошибка: " + msg.Text;
    currentRoom.clear();
    pendingRoom.clear();
  } else if (code == "room_not_found") {
    roomNotFound();
  } else if (code == "wrong_password") {
    if (!myRoomsOnWrongPassword() && !pendingRoom.empty()) {
      openJoinFormForPendingRoom(askPassword, 1);
    }
    pendingRoom.clear();
    pendingJoinPass.clear();
  } else {
    if (notices::isRoomNotFound(msg.Text)) roomNotFound();
    if (notices::isNotInRoom(msg.Text)) pendingRoom.clear();
    if (notices::isWrongRoomPassword(msg.Text)) {
      if (!pendingRoom.empty()) openJoinFormForPendingRoom(askPassword, 1);
      pendingRoom.clear();
      pendingJoinPass.clear();
    }
  }
}

Cmd Model::handleLoginOk(const protocol::Message& msg) {
  login = msg.Login;
  const std::string serverName = text::trimSpaceCopy(msg.DisplayName);
  const bool hasLocalProfile = profile && text::equalFold(profile->Login, msg.Login);
  // Without a profile for this login (a registration, or the first login on this computer)
  // the name typed in the form is the user's wish; an empty form keeps the server's name
  // rather than wiping it.
  std::string localName;
  if (hasLocalProfile) {
    localName = text::trimSpaceCopy(profile->DisplayName);
  } else if (!text::equalFold(fields[fieldDisplay], msg.Login)) {
    localName = text::trimSpaceCopy(fields[fieldDisplay]);
  }

  if (!localName.empty()) {
    display = localName;
  } else if (hasLocalProfile && profile->DisplayName.empty()) {
    display = msg.ID.empty() ? msg.Login : msg.ID;
  } else if (!serverName.empty()) {
    display = serverName;
  } else {
    display = msg.Login;
  }

  if (fields[fieldEmail].empty() && !msg.Email.empty()) fields[fieldEmail] = msg.Email;
  if (text::equalFold(fields[fieldDisplay], msg.Login)) fields[fieldDisplay].clear();
  if (!hasLocalProfile && localName.empty() && !text::equalFold(serverName, msg.Login)) {
    fields[fieldDisplay] = serverName;
  }
  const std::optional<std::string> passwordNotKept = updateProfileAfterLogin(msg, hasLocalProfile);

  if (hasLocalProfile || !localName.empty()) {
    if (serverName != localName) {
      sendIgnoringFailure(conn, setDisplayRequest(localName));
    }
  }
  rememberServerRooms(msg);

  scr = screenChat;
  md = modeNone;
  // After a lost connection the user may be typing: the focus and the input stay as they were.
  if (!std::exchange(reloginAfterLoss, false)) {
    focus = focusFooter;
    footerIdx = btnJoinRoom;
    input.blur();
  }
  askPass.clear();
  askErr.clear();
  addLineForceBottom(styleSystem.render(fmt::format("Привет, {}!", display)), 0);
  if (passwordNotKept) {
    addLineForceBottom(wrapText(styleError.render("[!] " + *passwordNotKept),
                                std::max(20, msgViewport.width() - 2)),
                       0);
  }
  reconnecting = false;
  statusMsg.clear();

  if (!reconnectRoom.empty()) {
    const std::string password =
        history ? history->RoomPassword(reconnectRoom).value_or("") : std::string();
    sendIgnoringFailure(conn, joinRoomRequest(reconnectRoom, password));
    pendingRoom = reconnectRoom;
  }
  return Cmd();
}

std::optional<std::string> Model::updateProfileAfterLogin(const protocol::Message& msg,
                                                          bool hasLocalProfile) {
  if (hasLocalProfile) {
    profile->ID = msg.ID;
    profile->DisplayName = fields[fieldDisplay];
    profile->Email = fields[fieldEmail];
    profile->Server = server;
  } else {
    store::LocalProfile created;
    created.ID = msg.ID;
    created.Login = msg.Login;
    created.DisplayName = fields[fieldDisplay];
    created.Email = fields[fieldEmail];
    created.Server = server;
    created.PasswordPlain = reconnectPass;
    created.PasswordHash = store::bcryptHash(reconnectPass);
    profile = std::move(created);
  }
  fields[fieldPassword] = reconnectPass;
  hasProfile = true;
  rebuildMenu();
  const std::optional<store::Error> error =
      services_.profiles ? services_.profiles->saveProfile(*profile) : std::nullopt;
  if (!error || !error->passwordOnly) return std::nullopt;
  // Only a new profile stores a password here, so the user hears of it once, at registration
  // or at the first login on this computer; later starts ask for it and say why.
  profile->PasswordPlain.clear();
  return passwordNotKeptText(*error);
}

void Model::rememberServerRooms(const protocol::Message& msg) {
  if (!history) return;
  std::vector<store::RoomSummary> listed;
  for (const protocol::RoomInfo& room : msg.RoomsInfo) {
    logf("[rooms] {}: IsOwner={} IsModerator={}", text::quote(room.Name), room.IsOwner,
         room.IsModerator);
    if (room.Direct) continue;
    listed.push_back({room.Name, room.HasPassword, room.IsOwner, room.IsModerator, room.Closed});
  }
  history->ReplaceMyRooms(listed);
  history->save();
}

void Model::handleLoginFail(const protocol::Message& msg) {
  logf("[login_fail] code={} text={}", text::quote(msg.Code), text::quote(msg.Text));
  errMsg = std::string(kLoginFailText);
  reloginAfterLoss = false;
  // The attempt is over: "Подключение..." would otherwise greet the user on the menu.
  statusMsg.clear();
  dropConnection();
  askLogin = text::trimSpaceCopy(fields[fieldLogin]);
  askPass.clear();
  askErr = errMsg;
  scr = screenAskPassword;
}

void Model::handleRegisterFail(const protocol::Message& msg) {
  logf("[register_fail] text={} code={}", text::quote(msg.Text), text::quote(msg.Code));
  dropConnection();
  // A refused registration is no longer connecting; the settings show the status line too.
  statusMsg.clear();
  if (!notices::isAccountTaken(msg.Text)) {
    errMsg = msg.Text;
    scr = screenSettings;
    return;
  }
  logf("[client] логин занят, пробую login");
  DialResult dialed = services_.dial(server);
  if (dialed.error) {
    errMsg = fmt::format("Сервер недоступен: {}", *dialed.error);
    scr = screenSettings;
    return;
  }
  conn = std::move(dialed.conn);
  sendIgnoringFailure(conn, loginRequest(login, reconnectPass));
}

void Model::handleDisconnected() {
  if (leaving) {
    leaving = false;
    dropConnection();
    return;
  }
  dropConnection();
  if (reconnecting) return;
  reconnecting = true;
  reconnectSec = 10;
  reconnectMsgIdx = 0;
  reconnectRoom = currentRoom;
  addLine(styleError.render(replaceWarnIcon(kConnectionLost)), 0);
}

void Model::handleAccountNotices(const std::string& text) {
  if (notices::isDisplayUpdated(text) && !currentRoom.empty() && Alive(conn) && history) {
    if (std::optional<std::string> password = history->RoomPassword(currentRoom)) {
      sendIgnoringFailure(conn, joinRoomRequest(currentRoom, *password));
    }
  }
  if (notices::isPasswordUpdated(text)) handlePasswordChanged();
}

void Model::handlePasswordChanged() {
  if (!changeNewPass.empty()) fields[fieldPassword] = changeNewPass;
  if (profile) {
    if (!changeNewPass.empty()) {
      profile->PasswordPlain = changeNewPass;
      profile->PasswordHash = store::bcryptHash(changeNewPass);
    }
    profile->Login = fields[fieldLogin];
    profile->DisplayName = fields[fieldDisplay];
    profile->Email = fields[fieldEmail];
    profile->Server = fields[fieldServer];
    if (services_.profiles) services_.profiles->saveProfile(*profile);
  }
  // The change form is emptied as soon as the request is sent, so the confirmation usually
  // finds no new password here; the one kept for reconnection was set when it was sent.
  if (!changeNewPass.empty()) reconnectPass = changeNewPass;
  changeSent = true;
  changeErr.clear();
  if (!Alive(conn)) return;
  scr = screenChat;
  md = modeNone;
  settingsTab = 0;
  errMsg.clear();
  statusMsg.clear();
  resetPasswordForms();
}

}  // namespace plumo
