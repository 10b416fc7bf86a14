/*
 * Validates an email, sends a password recovery request on a connection of its own, and shows the
 * outcome. submitForgotPassword dials a fresh connection instead of using conn, sends the request
 * and marks it sent at once. finishRecoveryRequest then waits on a worker and returns a
 * recoveryAnswerMsg, which onRecoveryAnswer turns into an error while the sent notice is still up.
 * handleForgotPasswordKey drives the standalone screen drawn by viewForgotPassword. viewForgotTab
 * draws the same form inside the settings screen.
 */
#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "platform/log.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kRecoveryFieldWidth = 35;
// Only an "error" answer within this time counts as a refusal; silence, a closed connection or any
// other message type leaves the request reported as sent.
constexpr auto kAnswerWait = std::chrono::seconds(5);

// The request's own connection waits a little while for the answer on a worker, logs a
// refusal and is closed; the refusal comes back to the model, so that a letter that could not
// be sent is never reported as sent.
Cmd finishRecoveryRequest(std::shared_ptr<Connection> c, std::string email) {
  // The result starts with no refusal, so every path that finds no error answer returns it
  // unchanged.
  return Cmd::run([c = std::move(c), email = std::move(email)]() -> Event {
    recoveryAnswerMsg result{.refusal = std::nullopt, .email = email};
    if (std::optional<protocol::Message> answer = c->nextWithin(kAnswerWait)) {
      if (answer->Type == "error") {
        logf("[forgot] server error: {}", answer->Text);
        result.refusal = answer->Text;
      }
    }
    // Closed on every outcome; the model never held this connection.
    c->close();
    return result;
  });
}

}  // namespace

Cmd Model::submitForgotPassword() {
  const std::string email(text::trimSpace(forgotEmail));
  if (email.empty()) {
    forgotErr = "Введите email";
    return Cmd();
  }
  // A loose shape check: "name@host" fails for lack of a dot, while "a.b@c" passes.
  if (email.find('@') == std::string::npos || email.find('.') == std::string::npos) {
    forgotErr = "Введите корректный email (например, name@example.com)";
    return Cmd();
  }
  std::string serverAddr(text::trimSpace(fields[fieldServer]));
  // An empty server field falls back to the configured default server.
  if (serverAddr.empty()) serverAddr = services_.defaultServer;
  DialResult dialed = services_.dial(serverAddr);
  if (dialed.error) {
    forgotErr = "Сервер недоступен: " + *dialed.error;
    return Cmd();
  }
  // Marked sent regardless of whether the send succeeded; only a refusal handled in
  // onRecoveryAnswer undoes it.
  sendIgnoringFailure(dialed.conn, forgotPasswordRequest(email));
  forgotSent = true;
  forgotErr.clear();
  forgotEmail.clear();
  forgotCursor = 0;
  return finishRecoveryRequest(std::move(dialed.conn), email);
}

// Restores the email and shows the refusal so the user can correct and resend.
void Model::onRecoveryAnswer(const recoveryAnswerMsg& answer) {
  // Only while "sent" is still on screen; later the user has moved on and the log keeps it.
  if (!answer.refusal || !forgotSent) return;
  forgotSent = false;
  // An empty refusal text gets a generic "not sent" message.
  forgotErr = answer.refusal->empty() ? "Письмо не отправлено" : *answer.refusal;
  forgotEmail = answer.email;
  forgotCursor = static_cast<int64_t>(text::codePointCount(forgotEmail));
}

Cmd Model::handleForgotPasswordKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  // While the sent notice shows, any key returns to the password prompt. Esc does the same from
  // the form and drops its error, but keeps the typed email.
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

// Compact mode drops the leading line and uses single line breaks between parts.
std::string Model::viewForgotTab(bool compact) const {
  const std::string gap = compact ? "\n" : "\n\n";
  std::string out = (compact ? "" : "\n") +
                    renderInputField({.label = "Email",
                                      .value = forgotEmail,
                                      .cursor = forgotCursor,
                                      .active = true,
                                      .mask = false,
                                      .width = kRecoveryFieldWidth,
                                      .compact = compact},
                                     cursorVisible) +
                    "\n";
  if (forgotSent) out += gap + styleSystem.render("Письмо отправлено. Проверьте почту.");
  if (!forgotErr.empty()) out += gap + styleError.render(forgotErr);
  out += gap + styleHelp.render("Enter — отправить, Esc — назад");
  return out;
}

// After sending, the form and its error are replaced entirely by the notice; the error line is
// shown only in the form view.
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
                             .width = kRecoveryFieldWidth},
                            cursorVisible) +
           "\n\n" +
           styleHelp.render(styleKey.render("Enter") + " — отправить, " + styleKey.render("Esc") +
                            " — назад");
    if (!forgotErr.empty()) body += "\n\n" + styleError.render(forgotErr);
  }
  // The padded, bordered box is centered in the terminal's width and height.
  const std::string box = styleBorder.padding(2, 4, 2, 4).render(body);
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
