/*
 * Tests logging in, registering, logging out and resetting the profile through the account
 * fixture, which records dialed addresses and the scripted connections made. Each test starts the
 * model with start(), sometimes after saving a profile, then drives it with key events or direct
 * calls. It checks the screen reached, the messages sent and the state cleared.
 */
#include <fstream>

#include "account_fixture.hpp"
#include "app/build_settings.hpp"

namespace plumo::account_test {
namespace {

class LoginTest : public AccountTest {};

// A saved password is used without showing the prompt. Login and server come from the form,
// trimmed, even when they differ from the saved profile.
TEST_F(LoginTest, SavedPasswordLogsInWithTheFormsLoginWithoutAsking) {
  saveProfile("bob", "Боб", "pw1234");
  start();
  model->fields[fieldLogin] = "  Bobby ";  // edited, not saved
  model->fields[fieldServer] = " host:1 ";
  Cmd cmd = model->Update(key("enter"));

  ASSERT_EQ(dialed, std::vector<std::string>{"host:1"});
  auto sent = lastConn()->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Type, "login");
  EXPECT_EQ(sent[0].Login, "Bobby");
  EXPECT_EQ(sent[0].Password, "pw1234");
  EXPECT_EQ(model->scr, screenChat);
  EXPECT_EQ(model->statusMsg, "Подключение...");
  EXPECT_EQ(model->server, "host:1");
  EXPECT_EQ(model->reconnectPass, "pw1234");
  // The profile's display name is not applied because the login sent is not the profile's.
  EXPECT_TRUE(model->display.empty());  // the profile is bob's, not Bobby's
  ASSERT_NE(model->history, nullptr);
  EXPECT_NE(cmd.as<Cmd::Run>(), nullptr);  // the wait for the answer
}

// An old "already online" line on screen would read as the answer to the new attempt.
TEST_F(LoginTest, ALoginClearsTheListOnScreen) {
  start();
  model->doLogin("bob", "pw", "h:1");
  model->addLine("[!] Этот пользователь уже в сети", 0);
  ASSERT_NE(screen().find("уже в сети"), std::string::npos);
  model->doLogin("bob", "pw", "h:1");
  EXPECT_TRUE(model->messages.empty());
  EXPECT_EQ(screen().find("уже в сети"), std::string::npos) << screen();
}

// Both fields are trimmed before the check. A blank server or login sends the user to Settings
// with an error. With both present but an empty saved password, the password prompt opens, and
// nothing is dialed in any case.
TEST_F(LoginTest, AutomaticLoginWithoutLoginOrServerOrPassword) {
  struct Case {
    std::string login, server;
    Screen screen;
    std::string err;
  } cases[] = {
      {"", "h:1", screenSettings, "Логин и сервер должны быть заполнены в Настройках"},
      {"bob", "  ", screenSettings, "Логин и сервер должны быть заполнены в Настройках"},
      {" bob ", "h:1", screenAskPassword, ""},
  };
  saveProfile("bob", "Боб", "");
  for (const auto& c : cases) {
    start();
    model->fields[fieldLogin] = c.login;
    model->fields[fieldServer] = c.server;
    model->tryAutoLogin();
    EXPECT_EQ(model->scr, c.screen) << c.login << "|" << c.server;
    EXPECT_EQ(model->errMsg, c.err);
    EXPECT_TRUE(dialed.empty());
  }
  EXPECT_EQ(model->askLogin, "bob");
  EXPECT_NE(screen().find("Привет, Боб!"), std::string::npos);
}

// The dial error is appended to a message that names the address. The earlier status line is
// cleared so that it does not read as the outcome.
TEST_F(LoginTest, UnreachableServerLandsInTheSettingsNamingTheAddress) {
  dialError = "connection refused";
  start();
  model->statusMsg = "Настройки сохранены";  // what the menu showed before "Войти"
  model->doLogin("bob", "pw", "nowhere:9");
  EXPECT_EQ(model->scr, screenSettings);
  EXPECT_EQ(screen().find("Настройки сохранены"), std::string::npos) << screen();
  EXPECT_EQ(model->errMsg,
            "Сервер nowhere:9 недоступен. Проверьте, что он запущен, адрес верный и сеть "
            "работает. (connection refused)");
  EXPECT_EQ(model->conn, nullptr);
  // The long line is wrapped inside the 70-cell box (plus its border).
  model->Update(tui::WindowSizeEvent{0, 0});
  EXPECT_EQ(tui::width(model->View()), 72);
  EXPECT_NE(screen().find("(connection refused)"), std::string::npos);
}

TEST_F(LoginTest, PromptKeysRecoveryEscapeAndPaste) {
  start();
  model->scr = screenAskPassword;
  model->askLogin = "bob";
  // On an empty field, "а" or "f" in either case opens password recovery. Once the field holds
  // text, those letters are typed instead.
  press("а");  // the recovery key in the Russian layout, on an empty field
  EXPECT_EQ(model->scr, screenForgotPassword);
  press("esc");
  EXPECT_EQ(model->scr, screenAskPassword);

  // Once something is typed, the recovery letters are part of the password.
  typeText("x");
  for (const char* letter : {"f", "F", "а", "А"}) press(letter);
  EXPECT_EQ(model->scr, screenAskPassword);
  clipboard->text = "fF";
  press("ctrl+v");
  model->Update(paste("аf"));
  press("backspace");
  typeText("y");
  // Trace: "x" + "fFаА" + clipboard "fF" + pasted "аf" gives "xfFаАfFаf". Backspace drops the last
  // "f", and "y" ends it: 9 characters, which the nine backspaces below clear.
  EXPECT_EQ(model->askPass, "xfFаАfFаy");

  for (std::size_t i = 0; i < 9; ++i) press("backspace");
  ASSERT_TRUE(model->askPass.empty());
  press("F");
  EXPECT_EQ(model->scr, screenForgotPassword);
  press("esc");
  // The first Esc leaves recovery for the prompt, and the second leaves the prompt for the menu.
  press("esc");
  EXPECT_EQ(model->scr, screenMenu);
}

TEST_F(LoginTest, PromptEnterNeedsAPasswordThenLogsInWithIt) {
  start();
  model->fields[fieldServer] = " h:2 ";
  model->scr = screenAskPassword;
  model->askLogin = "bob";
  // Enter on an empty password stays on the prompt with an error. The server used later is the
  // form's, trimmed to "h:2".
  press("enter");
  EXPECT_EQ(model->askErr, "Пароль не может быть пустым");
  EXPECT_NE(screen().find("Пароль не может быть пустым"), std::string::npos);
  typeText("secret");
  EXPECT_NE(screen().find("******"), std::string::npos);
  press("enter");
  ASSERT_NE(lastConn(), nullptr);
  EXPECT_EQ(dialed.back(), "h:2");
  EXPECT_EQ(lastConn()->sent().at(0).Password, "secret");
  EXPECT_EQ(model->scr, screenChat);
}

TEST_F(LoginTest, RegistrationSendsAuthAndEmptyServerIsRefused) {
  start();
  model->scr = screenSettings;
  // An empty server is refused before dialing. A successful registration sends "auth" with the
  // display name and email, and takes the display name at once.
  model->doRegister("bob", "pw12", "Боб", "b@x.org", "");
  EXPECT_EQ(model->errMsg, "Сервер не задан");
  EXPECT_EQ(model->scr, screenSettings);
  model->doRegister("bob", "pw12", "Боб", "b@x.org", "h:3");
  const protocol::Message auth = lastConn()->sent().at(0);
  EXPECT_EQ(auth.Type, "auth");
  EXPECT_EQ(auth.DisplayName, "Боб");
  EXPECT_EQ(auth.Email, "b@x.org");
  EXPECT_EQ(model->display, "Боб");
  EXPECT_EQ(model->scr, screenChat);
}

TEST_F(LoginTest, LogoutOnlyOnALiveConnection) {
  start();
  // With no connection, or one already closed, nothing is sent.
  model->sendLogout();  // no connection: nothing to do
  auto dead = std::make_shared<ScriptedConnection>();
  dead->close();
  model->conn = dead;
  model->sendLogout();
  EXPECT_TRUE(dead->sent().empty());
  auto live = std::make_shared<ScriptedConnection>();
  model->conn = live;
  // "q" quits and sends the logout notice without closing the connection itself.
  Cmd cmd = model->Update(key("q"));
  EXPECT_NE(cmd.as<Cmd::Quit>(), nullptr);
  EXPECT_EQ(live->sentTypes(), std::vector<std::string>{"logout"});
  EXPECT_TRUE(live->alive());  // the notice does not close the connection
}

TEST_F(LoginTest, ResetDeletesProfileAndHistoryFilesOnly) {
  saveProfile("bob", "Боб", "pw1234");
  // A folder named like a history file and an unrelated file must survive. Only the profile, its
  // credentials and the user's history file are deleted.
  std::filesystem::create_directory(dir_ / "history_folder");
  std::ofstream(dir_ / "history_bob.json") << "{}";
  std::ofstream(dir_ / "notes.txt") << "keep";
  start();
  model->login = "bob";
  model->messages = {"line"};
  model->msgIDs = {1};
  model->resetProfileInternal();

  EXPECT_FALSE(std::filesystem::exists(dir_ / "history_bob.json"));
  EXPECT_TRUE(profiles->ListProfiles().empty());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "history_folder"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "notes.txt"));
  EXPECT_EQ(credentials->size(), 0u);
  EXPECT_FALSE(model->profile);
  // After the reset the form is emptied except for the default server, the chat lines are cleared,
  // and the menu offers registration again.
  EXPECT_EQ(model->fields, (std::array<std::string, 5>{"", "", "", defaultServerAddress(), ""}));
  EXPECT_TRUE(model->messages.empty());
  EXPECT_EQ(model->menuItems.front(), "Регистрация");
}

TEST_F(LoginTest, LeavingTheChatEndsTheSessionAndItsDisconnectStartsNoCountdown) {
  start();
  model->doLogin("bob", "pw", "h:1");
  auto first = lastConn();
  fromServer([] {
    protocol::Message ok = message("login_ok");
    ok.Login = "bob";
    return ok;
  }());
  // Leaving sends logout and closes the connection. It also drops the saved reconnect password, so
  // no automatic login follows.
  model->leaveChat();
  EXPECT_EQ(first->sentTypes().back(), "logout");
  EXPECT_FALSE(first->alive());
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_TRUE(model->messages.empty());
  EXPECT_TRUE(model->reconnectPass.empty());
  EXPECT_EQ(model->menuItems.front(), "Войти");

  // The wait of the closed connection reports its end: no line, no countdown.
  Cmd next = model->Update(serverMsg{message("disconnected"), first});
  EXPECT_FALSE(model->reconnecting);
  EXPECT_TRUE(model->messages.empty());
  EXPECT_FALSE(next);
}

}  // namespace
}  // namespace plumo::account_test
