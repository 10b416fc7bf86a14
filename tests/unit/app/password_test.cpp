/*
 * Tests the account model's password change and password recovery flows against a fake dialer and
 * fake connections from AccountTest. A change first checks the form locally and only then
 * connects. When offline it dials, logs in and sends the change on that same connection. On a live
 * connection it reuses the open link. Recovery checks the address, then dials a connection of its
 * own that the model never adopts. It returns a Run command whose task awaits the server's answer
 * and closes that connection, and its result goes back through Update.
 */
#include "account_fixture.hpp"
#include "app/build_settings.hpp"

namespace plumo::account_test {
namespace {

class PasswordTest : public AccountTest {};

// The checks run in this order. Whitespace-only old passwords and logins count as empty. A new
// password needs at least 4 characters and must differ from the old one.
TEST_F(PasswordTest, ChangeChecksComeBeforeAnyConnection) {
  struct Case {
    std::string oldPass, newPass, login, err;
  } cases[] = {
      {"  ", "abcd", "bob", "Введите текущий пароль"},
      {"old1", "", "bob", "Введите новый пароль"},
      {"old1", "abc", "bob", "Пароль минимум 4 символа"},
      {"same", "same", "bob", "Новый пароль совпадает со старым"},
      {"old1", "new1", " ", "Логин не заполнен в Настройках"},
  };
  start();
  for (const auto& c : cases) {
    model->changeOldPass = c.oldPass;
    model->changeNewPass = c.newPass;
    model->fields[fieldLogin] = c.login;
    model->submitChangePassword();
    EXPECT_EQ(model->changeErr, c.err) << c.oldPass << "|" << c.newPass;
    // A refused change keeps the new password typed, so the user can correct it rather than retype
    // it.
    EXPECT_EQ(model->changeNewPass, c.newPass);
  }
  // No case dials: every check fails before a connection is attempted.
  EXPECT_TRUE(dialed.empty());
}

TEST_F(PasswordTest, OfflineChangeLogsInFirstAndSetsUpTheSession) {
  saveProfile("bob", "Боб", "old-pass");
  start();
  // The server field is trimmed before dialing, as the next assertion expects "h:5".
  model->fields[fieldServer] = " h:5 ";
  model->scr = screenSettings;
  model->settingsTab = 2;
  model->changeOldPass = "old-pass";
  model->changeNewPass = std::string(80, 'n');  // past what bcrypt can hash
  // On the settings tab Enter submits the change, as calling submitChangePassword would.
  Cmd cmd = model->Update(key("enter"));

  ASSERT_EQ(dialed, std::vector<std::string>{"h:5"});
  // The login must go first on the new connection so that the change is sent in a session.
  EXPECT_EQ(lastConn()->sentTypes(), (std::vector<std::string>{"login", "change_password"}));
  EXPECT_EQ(lastConn()->sent()[1].NewPassword, std::string(80, 'n'));
  EXPECT_EQ(model->login, "bob");
  EXPECT_EQ(model->server, "h:5");
  ASSERT_NE(model->history, nullptr);
  // The Run command is the wait for the server's answers on that connection.
  EXPECT_NE(cmd.as<Cmd::Run>(), nullptr);
  EXPECT_TRUE(model->changeSent);
  EXPECT_TRUE(model->changeOldPass.empty());
  // The new password replaces the one in the login form and is saved in plain form with the hash
  // cleared, so the next login uses it.
  EXPECT_EQ(model->fields[fieldPassword], std::string(80, 'n'));
  auto saved = profiles->loadProfile("bob");
  EXPECT_EQ(saved->PasswordPlain, std::string(80, 'n'));
  EXPECT_TRUE(saved->PasswordHash.empty());
  EXPECT_NE(screen().find("Пароль обновлён."), std::string::npos);

  // The login answer on that connection saves the profile with the server in use.
  protocol::Message ok = message("login_ok");
  ok.Login = "bob";
  fromServer(ok);
  // The saved profile takes the server actually dialed.
  EXPECT_EQ(profiles->loadProfile("bob")->Server, "h:5");
  EXPECT_EQ(model->scr, screenChat);
}

TEST_F(PasswordTest, ChangeOnALiveConnectionArmsNoSecondWait) {
  start();
  // doLogin opens the one connection this test uses. The change must go over it rather than over a
  // new dial.
  model->doLogin("bob", "old-pass", "h:1");
  model->fields[fieldLogin] = "bob";
  model->changeOldPass = "old-pass";
  model->changeNewPass = "new-pass";
  Cmd cmd = model->submitChangePassword();
  EXPECT_EQ(conns.size(), 1u);
  EXPECT_EQ(lastConn()->sentTypes().back(), "change_password");
  // No command comes back, because the live connection's reader already receives the answer.
  EXPECT_FALSE(cmd);
  // A later reconnection then logs in with the new password.
  EXPECT_EQ(model->reconnectPass, "new-pass");
}

TEST_F(PasswordTest, RecoveryChecksTheAddressAndSendsOnItsOwnConnection) {
  start();
  struct Case {
    std::string email, err;
  } cases[] = {{"  ", "Введите email"},
               {"bob@localhost", "Введите корректный email (например, name@example.com)"},
               {"bob.example.org", "Введите корректный email (например, name@example.com)"}};
  for (const auto& c : cases) {
    model->forgotEmail = c.email;
    model->submitForgotPassword();
    EXPECT_EQ(model->forgotErr, c.err) << c.email;
  }
  model->scr = screenForgotPassword;
  // The dial error text is shown after a fixed prefix.
  dialError = "refused";
  model->forgotEmail = "bob@example.org";
  model->submitForgotPassword();
  EXPECT_EQ(model->forgotErr, "Сервер недоступен: refused");

  dialError.reset();
  // An empty server field falls back to the default address.
  model->fields[fieldServer] = "";
  Cmd finish = model->submitForgotPassword();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(dialed.back(), defaultServerAddress());
  EXPECT_EQ(conns[0]->sent().at(0).Type, "forgot_password");
  EXPECT_EQ(conns[0]->sent().at(0).Email, "bob@example.org");
  // The recovery connection is never stored as the model's connection.
  EXPECT_EQ(model->conn, nullptr);
  EXPECT_TRUE(model->forgotSent);
  EXPECT_TRUE(model->forgotEmail.empty());
  EXPECT_NE(screen().find("Письмо отправлено"), std::string::npos);

  // The answer is awaited on a worker, which closes the connection; a refusal brings the form
  // back with the server's reason and the address typed, instead of "sent".
  protocol::Message refused = message("error");
  refused.Code = "mail_failed";
  refused.Text = "Не удалось отправить письмо";
  conns[0]->push(refused);
  // Running the task here stands in for the worker. Its result message is then fed back through
  // Update.
  ASSERT_NE(finish.as<Cmd::Run>(), nullptr);
  model->Update(finish.as<Cmd::Run>()->task());
  EXPECT_FALSE(conns[0]->alive());
  EXPECT_FALSE(model->forgotSent);
  EXPECT_EQ(model->forgotErr, "Не удалось отправить письмо");
  EXPECT_EQ(model->forgotEmail, "bob@example.org");
  EXPECT_EQ(screen().find("Письмо отправлено"), std::string::npos);

  // Any other answer leaves "sent" as it is.
  Cmd again = model->submitForgotPassword();
  ASSERT_EQ(conns.size(), 2u);
  conns[1]->push(message("system"));
  model->Update(again.as<Cmd::Run>()->task());
  EXPECT_FALSE(conns[1]->alive());
  EXPECT_TRUE(model->forgotSent);
}

TEST_F(PasswordTest, RecoveryScreenReturnsToThePrompt) {
  start();
  model->scr = screenForgotPassword;
  model->askLogin = "bob";
  typeText("b@x.org");
  model->Update(key("home"));
  model->Update(key("delete"));
  EXPECT_EQ(model->forgotEmail, "@x.org");
  EXPECT_NE(screen().find("Восстановление пароля"), std::string::npos);
  // Home and Delete removed the first character, which left an address that would fail the check.
  // It is reset before Enter.
  model->forgotEmail = "b@x.org";
  model->Update(key("enter"));
  EXPECT_NE(screen().find("Письмо отправлено"), std::string::npos);
  // Once the "sent" screen shows, any key returns to the password prompt and clears the sent
  // state. The login being asked for stays.
  model->Update(key("x"));
  EXPECT_EQ(model->scr, screenAskPassword);
  EXPECT_FALSE(model->forgotSent);
  EXPECT_EQ(model->askLogin, "bob");
}

}  // namespace
}  // namespace plumo::account_test
