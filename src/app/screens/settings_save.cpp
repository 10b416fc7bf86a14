/*
 * Saves the profile tab of the settings screen. saveSettings trims the fields into a ProfileForm,
 * deletes the profile when one exists and the login was cleared, and checks the rest with
 * formError. Without a profile it registers. Otherwise it builds an updated profile and saves it
 * through the profile store, then adjusts a live session: a changed password drops the connection
 * and logs in again, and a changed display name is sent to the server.
 */
#include <fmt/format.h>

#include <optional>

#include "app/input_limits.hpp"
#include "app/model.hpp"
#include "app/password_notices.hpp"
#include "app/requests.hpp"
#include "protocol/limits.hpp"
#include "store/bcrypt.hpp"
#include "text/case.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

// Every field but the password is trimmed when the form is built.
struct ProfileForm {
  std::string login;
  std::string display;
  std::string email;
  std::string server;
  std::string password;
};

// The first failed check of the form, in the order the user is told about them.
std::optional<std::string> formError(const ProfileForm& f) {
  // The name check ignores case, so "Ivan" fails for login "ivan"; lengths are counted in code
  // points.
  if (f.login.empty() || f.server.empty()) return "Логин и сервер обязательны";
  if (!f.email.empty() && f.email.find('@') == std::string::npos) return "Некорректный email";
  if (!f.display.empty() && text::equalFold(f.display, f.login)) {
    return "Имя не должно совпадать с логином (это небезопасно)";
  }
  if (text::codePointCount(f.login) > protocol::limits::kLoginChars) {
    return fmt::format("Логин не длиннее {} символов", protocol::limits::kLoginChars);
  }
  if (text::codePointCount(f.display) > protocol::limits::kDisplayNameChars) {
    return fmt::format("Имя не длиннее {} символов", protocol::limits::kDisplayNameChars);
  }
  if (text::codePointCount(f.server) > kServerAddressChars) {
    return fmt::format("Сервер не длиннее {} символов", kServerAddressChars);
  }
  return std::nullopt;
}

}  // namespace

Cmd Model::saveSettings() {
  const ProfileForm form{text::trimSpaceCopy(fields[fieldLogin]),
                         text::trimSpaceCopy(fields[fieldDisplay]),
                         text::trimSpaceCopy(fields[fieldEmail]),
                         text::trimSpaceCopy(fields[fieldServer]), fields[fieldPassword]};
  // Checked before formError, so an empty login with a profile deletes it instead of being
  // reported as missing.
  if (profile && form.login.empty()) {
    resetProfileInternal();
    statusMsg = "Профиль удалён";
    errMsg.clear();
    scr = screenMenu;
    return Cmd();
  }
  if (std::optional<std::string> error = formError(form)) {
    errMsg = *error;
    return Cmd();
  }
  if (!profile) {
    // Only a registration checks the minimum password length here.
    if (text::codePointCount(form.password) < protocol::limits::kMinPasswordChars) {
      errMsg = fmt::format("Пароль минимум {} символа", protocol::limits::kMinPasswordChars);
      return Cmd();
    }
    return doRegister(form.login, form.password, form.display, form.email, form.server);
  }

  store::LocalProfile updated;
  updated.Login = form.login;
  updated.DisplayName = form.display;
  updated.Email = form.email;
  updated.Server = form.server;
  // An empty password field keeps the stored plain password and hash.
  if (!form.password.empty()) {
    updated.PasswordPlain = form.password;
    updated.PasswordHash = store::bcryptHash(form.password);
  } else {
    updated.PasswordPlain = profile->PasswordPlain;
    updated.PasswordHash = profile->PasswordHash;
  }
  // The stored ID carries over only when the login is unchanged apart from case; a new login
  // leaves the ID empty.
  if (text::equalFold(profile->Login, form.login)) updated.ID = profile->ID;
  std::optional<store::Error> passwordNotKept;
  if (services_.profiles) {
    std::optional<store::Error> error = services_.profiles->saveProfile(updated);
    // A password-only failure still saves the rest, so the update goes on and the notice is shown
    // later.
    if (error && !error->passwordOnly) {
      errMsg = "Не удалось сохранить профиль: " + error->text;
      return Cmd();
    }
    passwordNotKept = std::move(error);
  }
  // The profile in memory holds the password the store holds, so that "Войти" asks for one
  // that was not kept.
  if (passwordNotKept) updated.PasswordPlain.clear();
  profile = std::move(updated);
  hasProfile = true;
  rebuildMenu();

  if (Alive(conn)) {
    // Only a password different from the session's reconnectPass forces a new login, which returns
    // before the menu so doLogin decides what shows next.
    if (!form.password.empty() && form.password != reconnectPass) {
      dropConnection();
      return doLogin(form.login, form.password, form.server);
    }
    // Compared with the current display name ignoring case, so a change of case alone is not sent.
    if (!form.display.empty() && !text::equalFold(form.display, display)) {
      sendIgnoringFailure(conn, setDisplayRequest(form.display));
    }
  }
  backToMenuFromSettings();
  // Set after backToMenuFromSettings, which clears statusMsg.
  statusMsg = "Настройки сохранены";
  if (passwordNotKept) statusMsg += "\n" + passwordNotKeptText(*passwordNotKept);
  return Cmd();
}

}  // namespace plumo
