/*
 * Drives the password prompt shown when no saved password is available. Key handling edits
 * askPass, opens recovery or returns to the menu, and Enter hands askLogin and the settings'
 * server to doLogin. The view greets the user and shows a masked field.
 */
#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/password_notices.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "platform/clipboard.hpp"
#include "platform/log.hpp"
#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Width of the masked password field in the view, passed to renderInputField.
constexpr int kPasswordFieldWidth = 30;

// The recovery key is the same key in both layouts: Latin f and Cyrillic а, either case. It is
// a command only before anything is typed, so that a password holding these letters can be typed.
bool isRecoveryKey(std::string_view name) {
  return name == "f" || name == "F" || name == "а" || name == "А";
}

}  // namespace

std::string Model::readClipboard() const {
  // Without a clipboard service a paste adds nothing.
  return services_.clipboard ? services_.clipboard->read() : "";
}

Cmd Model::handleAskPassKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  // Only on an empty field does F or А open recovery; otherwise the letter falls through to the
  // rune branch and is typed into the password.
  if (askPass.empty() && isRecoveryKey(k)) {
    scr = screenForgotPassword;
    forgotEmail.clear();
    forgotCursor = 0;
    forgotErr.clear();
    forgotSent = false;
    askPass.clear();
    askErr.clear();
  } else if (k == "esc") {
    scr = screenMenu;
    askPass.clear();
    askErr.clear();
  } else if (k == "enter") {
    // Only the password's length is logged, never its text.
    logf("[handleAskPassKey] askLogin={} askPass_len={}", text::quote(askLogin), askPass.size());
    if (askPass.empty()) {
      askErr = "Пароль не может быть пустым";
      return Cmd();
    }
    // The server is taken trimmed from the settings fields on each try, so edits there apply to
    // the next attempt.
    return doLogin(askLogin, askPass, std::string(text::trimSpace(fields[fieldServer])));
  } else if (k == "ctrl+v") {
    append_edit::append(askPass, readClipboard(), std::nullopt);
  } else if (k == "backspace") {
    append_edit::backspace(askPass);
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(askPass, typed, std::nullopt);
  }
  return Cmd();
}

std::string Model::viewAskPassword() const {
  std::string name(text::trimSpace(askLogin));
  // A profile's display name replaces the login only when the profile's login matches askLogin
  // ignoring case and the name is not blank; an empty result becomes "гость".
  if (profile && text::equalFold(profile->Login, askLogin)) {
    if (std::string_view shown = text::trimSpace(profile->DisplayName); !shown.empty()) {
      name = shown;
    }
  }
  if (name.empty()) name = "гость";

  std::string body = styleTitle.render("Привет, " + name + "!");
  // Which help line shows depends on whether the store reports the saved password as unreadable;
  // without a profile store the plain prompt is used.
  const bool unread = services_.profiles && services_.profiles->savedPasswordUnknown(askLogin);
  body += "\n\n" + styleHelp.render(unread ? kPasswordUnreadPrompt
                                           : "Пароль не сохранён. Введите его для входа (он не "
                                             "сохранится).");
  body += "\n\n" + renderInputField({.label = "Пароль",
                                     .value = askPass,
                                     .cursor = static_cast<int64_t>(text::codePointCount(askPass)),
                                     .active = true,
                                     .mask = true,
                                     .width = kPasswordFieldWidth},
                                    cursorVisible);
  if (!askErr.empty()) body += "\n\n" + styleError.render(askErr);
  body += "\n\n" + styleHelp.render("Enter — войти, F — забыли пароль?, Esc — назад");
  const std::string box = styleBorder.padding(2, 4, 2, 4).render(body);
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
