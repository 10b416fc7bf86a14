/*
 * Starts login and registration sessions. tryAutoLogin uses the saved password or routes to the
 * password prompt; doLogin and doRegister dial the server and build the request. openSession
 * installs the connection, resets per-session state, sends the request and waits for the server's
 * answer, while dial failures set an error message.
 */
#include <fmt/format.h>

#include <thread>

#include "app/model.hpp"
#include "app/requests.hpp"
#include "platform/log.hpp"
#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"

namespace plumo {

namespace {

// How long sendLogout blocks the caller after sending the logout.
constexpr auto kLogoutPause = std::chrono::milliseconds(100);

std::string unreachableText(std::string_view addr, std::string_view error) {
  return fmt::format(
      "Сервер {} недоступен. Проверьте, что он запущен, адрес верный и сеть работает. ({})", addr,
      error);
}

}  // namespace

Cmd Model::tryAutoLogin() {
  const std::string loginName = text::trimSpaceCopy(fields[fieldLogin]);
  const std::string serverAddr = text::trimSpaceCopy(fields[fieldServer]);
  if (loginName.empty() || serverAddr.empty()) {
    scr = screenSettings;
    errMsg = "Логин и сервер должны быть заполнены в Настройках";
    return Cmd();
  }
  // A stored non-empty password logs in at once; otherwise the password screen asks for it under
  // the trimmed login.
  if (profile && !profile->PasswordPlain.empty()) {
    return doLogin(loginName, profile->PasswordPlain, serverAddr);
  }
  askLogin = loginName;
  askPass.clear();
  askErr.clear();
  scr = screenAskPassword;
  return Cmd();
}

Cmd Model::doLogin(std::string loginName, std::string password, std::string serverAddr) {
  logf("[doLogin] login={} pass_len={} server={}", text::quote(loginName), password.size(),
       text::quote(serverAddr));
  // The settings show the status line under the error, and the one the menu was showing
  // ("Настройки сохранены") belongs to an earlier action.
  if (serverAddr.empty()) {
    errMsg = "Сервер не задан";
    statusMsg.clear();
    scr = screenSettings;
    return Cmd();
  }
  // Any previous connection is dropped before dialing, so a failed dial also leaves no connection
  // behind.
  dropConnection();
  DialResult dialed = services_.dial(serverAddr);
  if (dialed.error) {
    errMsg = unreachableText(serverAddr, *dialed.error);
    statusMsg.clear();
    scr = screenSettings;
    return Cmd();
  }
  // The profile's display name is kept only when it belongs to this login, compared ignoring case;
  // any other login starts with none.
  const bool sameAsProfile = profile && text::equalFold(profile->Login, loginName);
  display = sameAsProfile ? profile->DisplayName : "";
  const protocol::Message request = loginRequest(loginName, password);
  return openSession(std::move(dialed.conn), std::move(loginName), std::move(password),
                     std::move(serverAddr), request);
}

Cmd Model::doRegister(std::string loginName, std::string password, std::string displayName,
                      std::string email, std::string serverAddr) {
  // Unlike doLogin, registration failures set only errMsg and leave the screen and status line as
  // they are.
  if (serverAddr.empty()) {
    errMsg = "Сервер не задан";
    return Cmd();
  }
  dropConnection();
  DialResult dialed = services_.dial(serverAddr);
  if (dialed.error) {
    errMsg = unreachableText(serverAddr, *dialed.error);
    return Cmd();
  }
  display = displayName;
  const protocol::Message request =
      registerRequest(loginName, password, std::move(displayName), std::move(email));
  return openSession(std::move(dialed.conn), std::move(loginName), std::move(password),
                     std::move(serverAddr), request);
}

// The state every new login session starts from, the request sent and the chat screen shown
// until the answer arrives.
Cmd Model::openSession(std::shared_ptr<Connection> opened, std::string loginName,
                       std::string password, std::string serverAddr,
                       const protocol::Message& request) {
  errMsg.clear();
  conn = std::move(opened);
  // The password is kept in reconnectPass so a reconnection after a loss can log in again.
  reconnectPass = std::move(password);
  login = std::move(loginName);
  server = std::move(serverAddr);
  if (services_.profiles) {
    // Without a profile store, history is left untouched here.
    history = std::make_shared<store::History>(store::loadHistory(*services_.profiles, login));
  }
  leaving = false;
  reloginAfterLoss = false;
  clearMessages();
  sendIgnoringFailure(conn, request);
  statusMsg = "Подключение...";
  scr = screenChat;
  md = modeNone;
  focus = focusInput;
  input.focus();
  return waitForServer(conn);
}

void Model::sendLogout() {
  // Nothing is sent or waited for when Alive reports the connection gone.
  if (!Alive(conn)) return;
  sendIgnoringFailure(conn, logoutRequest());
  std::this_thread::sleep_for(kLogoutPause);
}

void Model::resetProfileInternal() {
  if (services_.profiles) services_.profiles->removeProfiles();
  profile.reset();
  hasProfile = false;
  fields = {};
  // Cleared fields get the default server back, so the settings do not start with an empty server
  // after a reset.
  fields[fieldServer] = services_.defaultServer;
  fieldIdx = fieldLogin;
  clearSession();
  rebuildMenu();
  menuIdx = 0;
}

}  // namespace plumo
