/*
 * Checks, sends and draws a password change from the settings screen. submitChangePassword
 * validates the two typed passwords with changeError. When no connection is alive, it first dials
 * and logs in with the old password. It then sends the change request and at once writes the new
 * password into the profile, if any, into reconnectPass and into the password field. It also
 * empties the form. viewChangeTab draws both masked fields with the sent notice, any error and the
 * key hint.
 */
#include <fmt/format.h>

#include <thread>

#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "protocol/limits.hpp"
#include "store/bcrypt.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

constexpr int kPasswordFormFieldWidth = 35;
// Held between the login request and the change request, only on a connection that
// submitChangePassword opened itself.
constexpr auto kLoginPause = std::chrono::milliseconds(300);

bool blank(std::string_view s) {
  return text::trimSpace(s).empty();
}

// Returns the first failed check, in this order, or nullopt when all pass. The blank checks trim,
// but the length check counts code points of the untrimmed value, so a six-letter Cyrillic
// password of twelve bytes counts as six. Old and new are compared byte for byte.
std::optional<std::string> changeError(const std::string& oldPass, const std::string& newPass,
                                       const std::string& loginName) {
  if (blank(oldPass)) return "Введите текущий пароль";
  if (blank(newPass)) return "Введите новый пароль";
  if (text::codePointCount(newPass) < protocol::limits::kMinPasswordChars) {
    return fmt::format("Пароль минимум {} символа", protocol::limits::kMinPasswordChars);
  }
  if (newPass == oldPass) return "Новый пароль совпадает со старым";
  if (loginName.empty()) return "Логин не заполнен в Настройках";
  return std::nullopt;
}

}  // namespace

Cmd Model::submitChangePassword() {
  const std::string oldPass = changeOldPass;
  const std::string newPass = changeNewPass;
  // The login comes from the settings field, trimmed, not from the current session's login.
  const std::string loginName(text::trimSpace(fields[fieldLogin]));
  if (std::optional<std::string> error = changeError(oldPass, newPass, loginName)) {
    changeErr = *error;
    return Cmd();
  }
  // Decides both the login step below and whether a wait for server messages is armed at the end.
  const bool opensConnection = !Alive(conn);
  if (opensConnection) {
    std::string serverAddr(text::trimSpace(fields[fieldServer]));
    if (serverAddr.empty()) serverAddr = services_.defaultServer;
    // Clears a dead connection before dialing the new one.
    dropConnection();
    DialResult dialed = services_.dial(serverAddr);
    if (dialed.error) {
      changeErr = "Сервер недоступен: " + *dialed.error;
      return Cmd();
    }
    // The login answer then arrives on the new connection like any other, so the session
    // needs what a login sets up.
    conn = std::move(dialed.conn);
    login = loginName;
    server = serverAddr;
    leaving = false;
    if (services_.profiles) {
      history = std::make_shared<store::History>(store::loadHistory(*services_.profiles, login));
    }
    // Send failures are ignored, and the change request below is sent whether or not this login is
    // accepted.
    sendIgnoringFailure(conn, loginRequest(loginName, oldPass));
    std::this_thread::sleep_for(kLoginPause);
  }
  sendIgnoringFailure(conn, changePasswordRequest(oldPass, newPass));
  // The profile is updated and saved before the server confirms; handlePasswordChanged repeats the
  // save when the confirmation arrives.
  if (profile) {
    profile->PasswordPlain = newPass;
    profile->PasswordHash = store::bcryptHash(newPass);
    if (services_.profiles) services_.profiles->saveProfile(*profile);
  }
  reconnectPass = newPass;
  fields[fieldPassword] = newPass;
  changeSent = true;
  changeErr.clear();
  changeOldPass.clear();
  changeNewPass.clear();
  // The next visit to the form starts on the first field with the cursor at its start.
  changeField = 0;
  changeCursor = 0;
  // A connection that was already live has its wait pending; a second one would split its
  // messages between two readers.
  return opensConnection && Alive(conn) ? waitForServer(conn) : Cmd();
}

// Both fields share changeCursor; index 0 is the current password and 1 the new one, matching
// changeField.
std::string Model::viewChangeTab(bool compact) const {
  const auto field = [&](std::string_view label, const std::string& value, int64_t index) {
    return renderInputField({.label = label,
                             .value = value,
                             .cursor = changeCursor,
                             .active = changeField == index,
                             .mask = true,
                             .width = kPasswordFormFieldWidth,
                             .compact = compact},
                            cursorVisible);
  };
  std::string out = (compact ? "" : "\n") + field("Текущий пароль", changeOldPass, 0) + "\n" +
                    field("Новый пароль", changeNewPass, 1) + "\n";
  if (changeSent) out += "\n" + styleSystem.render("Пароль обновлён.");
  if (!changeErr.empty()) out += "\n" + styleError.render(changeErr);
  out += "\n" + styleHelp.render("Enter — сменить, Esc — назад");
  return out;
}

}  // namespace plumo
