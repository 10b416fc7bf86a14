#include <thread>

#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "platform/log.hpp"
#include "text/trim.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kFieldWidth = 35;
constexpr auto kAnswerWait = std::chrono::seconds(5);

// The recovery answer is never shown: its own thread waits for it a little while, logs a
// refusal and ends the connection.
void finishRecoveryRequest(std::shared_ptr<Connection> c) {
  std::thread([c = std::move(c)] {
    if (std::optional<protocol::Message> answer = c->nextWithin(kAnswerWait)) {
      if (answer->Type == "error") logf("[forgot] server error: {}", answer->Text);
    }
    c->close();
  }).detach();
}

}  // namespace

Cmd Model::submitForgotPassword() {
  const std::string email(text::trimSpace(forgotEmail));
  if (email.empty()) {
    forgotErr = "Введите email";
    return Cmd();
  }
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos) {
    forgotErr = "Введите корректный email (например, name@example.com)";
    return Cmd();
  }
  std::string serverAddr(text::trimSpace(fields[fieldServer]));
  if (serverAddr.empty()) serverAddr = services_.defaultServer;
  DialResult dialed = services_.dial(serverAddr);
  if (dialed.error) {
    forgotErr = "Сервер недоступен: " + *dialed.error;
    return Cmd();
  }
  sendIgnoringFailure(dialed.conn, forgotPasswordRequest(email));
  finishRecoveryRequest(std::move(dialed.conn));
  forgotSent = true;
  forgotErr.clear();
  forgotEmail.clear();
  forgotCursor = 0;
  return Cmd();
}

Cmd Model::handleForgotPasswordKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (forgotSent || k == "esc") {
    if (!forgotSent) forgotErr.clear();
    forgotSent = false;
    askPass.clear();
    askErr.clear();
    scr = screenAskPassword;
    return Cmd();
  }
  if (k == "enter") return submitForgotPassword();
  if (k == "ctrl+v") {
    insertIntoForgot(readClipboard());
  } else if (!cursor_edit::applyKey(forgotEmail, forgotCursor, k, true)) {
    if (auto [typed, ok] = isRuneInput(key); ok) insertIntoForgot(typed);
  }
  return Cmd();
}

std::string Model::viewForgotTab(bool compact) const {
  const std::string gap = compact ? "\n" : "\n\n";
  std::string out = (compact ? "" : "\n") +
                    renderInputField({.label = "Email",
                                      .value = forgotEmail,
                                      .cursor = forgotCursor,
                                      .active = true,
                                      .mask = false,
                                      .width = kFieldWidth,
                                      .compact = compact},
                                     cursorVisible) +
                    "\n";
  if (forgotSent) out += gap + styleSystem.render("Письмо отправлено. Проверьте почту.");
  if (!forgotErr.empty()) out += gap + styleError.render(forgotErr);
  out += gap + styleHelp.render("Enter — отправить, Esc — назад");
  return out;
}

std::string Model::viewForgotPassword() const {
  std::string body;
  if (forgotSent) {
    body = styleTitle.render("Письмо отправлено") + "\n\n" +
           styleHelp.render("Если логин и email совпадают, на почту отправлен новый пароль.") +
           "\n\n" +
           styleHelp.render("Проверьте папку «Спам». После входа смените пароль в Настройках.") +
           "\n\n" + styleHelp.render("Нажмите любую клавишу, чтобы вернуться к входу.");
  } else {
    body = styleTitle.render("Восстановление пароля") + "\n\n" +
           styleHelp.render("Введите email, указанный при регистрации.") + "\n\n" +
           renderInputField({.label = "Email",
                             .value = forgotEmail,
                             .cursor = forgotCursor,
                             .active = true,
                             .mask = false,
                             .width = kFieldWidth},
                            cursorVisible) +
           "\n\n" +
           styleHelp.render(styleKey.render("Enter") + " — отправить, " + styleKey.render("Esc") +
                            " — назад");
    if (!forgotErr.empty()) body += "\n\n" + styleError.render(forgotErr);
  }
  const std::string box = styleBorder.padding(2, 4, 2, 4).render(body);
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
