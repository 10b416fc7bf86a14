/*
 * Feeds server messages to the Model through the AccountTest fixture and checks how it reacts to
 * account traffic: login and registration answers, lost and replaced connections, error codes,
 * pings and system notices. Each test calls start() first. Most then log in with doLogin, which
 * dials a ScriptedConnection. Each test feeds replies with fromServer() and inspects model fields,
 * the rendered screen, the saved profile and what went out on the connection.
 */
#include "account_fixture.hpp"

namespace plumo::account_test {
namespace {

class AccountMessagesTest : public AccountTest {
 protected:
  // Logged in as `login` through doLogin, the answer not yet received.
  void loginAs(const std::string& login, const std::string& password = "pw1234") {
    // doLogin dials "h:1", so a new ScriptedConnection becomes lastConn() and "login" is the first
    // message sent on it.
    model->doLogin(login, password, "h:1");
  }
};

TEST_F(AccountMessagesTest, RegistrationKeepsTheRegisteredNameOnTheServer) {
  start();
  // The form is filled so the test can check afterwards that the password field still holds
  // "pw1234" after success.
  model->fields = {"bob", "", "", "h:1", "pw1234"};
  model->doRegister("bob", "pw1234", "", "", "h:1");
  // Registration is answered with login_ok. The server's display name is kept, and no set_display
  // is sent to overwrite it.
  fromServer(loginOk("bob", "Боб Сервер", "id7"));

  EXPECT_TRUE(sentOfType(*lastConn(), "set_display").empty());
  EXPECT_EQ(model->display, "Боб Сервер");
  auto saved = profiles->loadProfile("bob");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->DisplayName, "Боб Сервер");
  EXPECT_EQ(saved->PasswordPlain, "pw1234");
  EXPECT_FALSE(saved->PasswordHash.empty());
  EXPECT_EQ(saved->Server, "h:1");
  EXPECT_EQ(model->fields[fieldPassword], "pw1234");
  EXPECT_EQ(model->menuItems.front(), "Войти");
}

TEST_F(AccountMessagesTest, NameSentToTheServerFollowsTheLocalName) {
  struct Case {
    std::string profileName;  // "-" = no local profile
    std::string formName;
    std::string serverName;
    std::vector<std::string> sentNames;
    std::string greeting;
  } cases[] = {
      {"Боб", "Боб", "Старое", {"Боб"}, "Привет, Боб!"},
      {"Боб", "Боб", "Боб", {}, "Привет, Боб!"},
      {"", "", "Сервер", {""}, "Привет, bob-id!"},  // an emptied local name is sent as it stands
      {"-", "Новое", "Сервер", {"Новое"}, "Привет, Новое!"},
      {"-", "", "Сервер", {}, "Привет, Сервер!"},
      {"-", "", "", {}, "Привет, BOB!"},
  };
  // The folder is rebuilt for each case so a profile from an earlier case cannot leak in. Reading
  // the table: a saved local name is sent with set_display only when the server's differs
  // ("Старое" vs "Боб"). Without a profile, a non-empty form name is sent. With nothing local, the
  // greeting uses the server's name. With no server name either, it falls back to the login from
  // login_ok, "BOB".
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (c.profileName != "-") saveProfile("bob", c.profileName, "");
    start();
    model->fields[fieldDisplay] = c.formName;
    loginAs("bob");
    fromServer(loginOk("BOB", c.serverName, "bob-id"));
    std::vector<std::string> names;
    for (const auto& m : sentOfType(*lastConn(), "set_display")) names.push_back(m.DisplayName);
    EXPECT_EQ(names, c.sentNames) << c.profileName << "|" << c.formName << "|" << c.serverName;
    EXPECT_EQ(plainMessages().back(), c.greeting);
    EXPECT_EQ(model->scr, screenChat);
    EXPECT_EQ(model->focus, focusFooter);
    EXPECT_EQ(model->footerIdx, btnJoinRoom);
    EXPECT_TRUE(model->statusMsg.empty());
  }
}

TEST_F(AccountMessagesTest, LoginReplacesRememberedRoomsAndRejoinsAfterReconnection) {
  start();
  loginAs("bob");
  model->history->RememberRoom("Кухня", "k-pass", false);
  model->history->RememberRoom("Old", "o-pass", false);
  model->reconnectRoom = "Кухня";
  model->reconnecting = true;
  // "Old" is not in the answer, so it is dropped, and the direct room "dm" stays out of the list.
  // Because reconnecting is set with reconnectRoom "Кухня", the model rejoins that room with its
  // remembered password.
  protocol::Message ok = loginOk("bob", "");
  ok.RoomsInfo = {{.Name = "Кухня", .HasPassword = true},
                  {.Name = "Сад", .IsOwner = true},
                  {.Name = "dm", .Direct = true}};
  fromServer(ok);

  std::vector<std::string> names;
  for (const auto& r : model->history->MyRoomsList()) names.push_back(r.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Кухня", "Сад"}));
  // The lower-case lookup finds "Кухня", so the room password survives a case difference in the
  // name.
  EXPECT_EQ(model->history->RoomPassword("кухня").value_or(""), "k-pass");
  auto joins = sentOfType(*lastConn(), "join_room");
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].Room, "Кухня");
  EXPECT_EQ(joins[0].Password, "k-pass");
  EXPECT_EQ(model->pendingRoom, "Кухня");
  EXPECT_FALSE(model->reconnecting);
}

TEST_F(AccountMessagesTest, RefusedLoginShowsThePromptWithTheError) {
  start();
  // The form holds " bob " with spaces, and the prompt that follows asks for "bob".
  model->fields[fieldLogin] = " bob ";
  loginAs("bob");
  auto c = lastConn();
  fromServer(message("login_fail"));
  EXPECT_EQ(model->scr, screenAskPassword);
  EXPECT_EQ(model->askLogin, "bob");
  EXPECT_FALSE(c->alive());
  EXPECT_EQ(model->conn, nullptr);
  EXPECT_NE(screen().find("Неверный логин или пароль. Проверьте раскладку и Caps Lock."),
            std::string::npos);
}

// The "Подключение..." of the attempt must not outlive its refusal: the menu (after Esc on
// the prompt) and the settings both show the status line.
TEST_F(AccountMessagesTest, RefusalEndsTheConnectingStatus) {
  start();
  model->fields[fieldLogin] = "bob";
  loginAs("bob");
  ASSERT_EQ(model->statusMsg, "Подключение...");
  fromServer(message("login_fail"));
  press("esc");
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_EQ(screen().find("Подключение..."), std::string::npos) << screen();

  // The same status check is made for a refused registration, which lands on the settings screen
  // instead of the menu.
  model->doRegister("bob", "pw1234", "", "", "h:1");
  ASSERT_EQ(model->statusMsg, "Подключение...");
  protocol::Message fail = message("register_fail");
  fail.Text = "Логин не может содержать символы /, \\ и двойные кавычки";
  fromServer(fail);
  EXPECT_EQ(model->scr, screenSettings);
  EXPECT_EQ(screen().find("Подключение..."), std::string::npos) << screen();
}

TEST_F(AccountMessagesTest, TakenLoginFallsBackToLoginOnANewConnection) {
  start();
  model->doRegister("bob", "pw1234", "", "", "h:1");
  auto first = lastConn();
  protocol::Message fail = message("register_fail");
  fail.Text = "Логин уже занят";
  // "Логин уже занят" closes the first connection, dials again (conns grows to 2) and logs in
  // there with the same password. The returned Cmd is the wait on the new connection.
  Cmd next = fromServer(fail);
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_FALSE(first->alive());
  EXPECT_EQ(model->conn, conns[1]);
  auto login = conns[1]->sent().at(0);
  EXPECT_EQ(login.Type, "login");
  EXPECT_EQ(login.Password, "pw1234");
  EXPECT_EQ(model->scr, screenChat);
  EXPECT_TRUE(next);  // the wait on the new connection

  // With dialError set, the fresh doRegister cannot dial. conn is put back by hand so the refusal
  // still arrives on a live connection. Since the re-dial fails, the error becomes "Сервер
  // недоступен: refused" and the model stays on settings.
  dialError = "refused";
  model->doRegister("bob", "pw1234", "", "", "h:1");  // fails: stays where it was
  model->conn = conns[1];
  fromServer(fail);
  EXPECT_EQ(model->errMsg, "Сервер недоступен: refused");
  EXPECT_EQ(model->scr, screenSettings);

  // Any other refusal text is shown as it stands and drops the connection without dialing.
  fail.Text = "Слабый пароль";
  model->conn = std::make_shared<ScriptedConnection>();
  fromServer(fail);
  EXPECT_EQ(model->errMsg, "Слабый пароль");
  EXPECT_EQ(model->conn, nullptr);
}

TEST_F(AccountMessagesTest, LostConnectionStartsOneCountdown) {
  start();
  loginAs("bob");
  model->currentRoom = "Кухня";
  // The returned Cmd is a delayed tick (Cmd::After) that drives the 10-second countdown.
  Cmd tick = fromServer(message("disconnected"));
  EXPECT_TRUE(model->reconnecting);
  EXPECT_EQ(model->reconnectSec, 10);
  EXPECT_EQ(model->reconnectRoom, "Кухня");
  EXPECT_EQ(plainMessages().back(), "[-] Соединение потеряно. Переподключение через 10 сек...");
  EXPECT_NE(tick.as<Cmd::After>(), nullptr);
  const std::size_t lines = model->messages.size();
  // A second disconnected without a source connection adds no line, so only one countdown runs.
  model->Update(serverMsg{message("disconnected"), nullptr});
  EXPECT_EQ(model->messages.size(), lines);
}

// A re-login replaces the connection; the end of the old one must not touch the new one.
TEST_F(AccountMessagesTest, EndOfAReplacedConnectionIsIgnored) {
  start();
  // Each login dials its own connection, so the second one replaces the first.
  loginAs("bob", "old-pass");
  auto old = lastConn();
  loginAs("bob", "new-pass");
  auto current = lastConn();
  Cmd next = model->Update(serverMsg{message("disconnected"), old});
  EXPECT_EQ(model->conn, current);
  EXPECT_TRUE(current->alive());
  EXPECT_FALSE(model->reconnecting);
  EXPECT_FALSE(next);  // the current connection already has its wait
}

TEST_F(AccountMessagesTest, WaitTurnsTheEndOfTheConnectionIntoOneDisconnected) {
  start();
  loginAs("bob");
  auto c = lastConn();
  protocol::Message ping = message("ping");
  c->push(ping);
  // waitForServer gives a Cmd::Run whose task reads one message from c, so running the same task
  // twice reads the queue twice.
  Cmd wait = model->waitForServer(c);
  Event first = wait.as<Cmd::Run>()->task();
  EXPECT_EQ(std::get<serverMsg>(first).msg.Type, "ping");
  // After close the queue is empty, so nextWithin returns nullopt at once and the task turns that
  // into disconnected, tagged with c. A null connection gives disconnected as well.
  c->close();
  Event end = wait.as<Cmd::Run>()->task();
  EXPECT_EQ(std::get<serverMsg>(end).msg.Type, "disconnected");
  EXPECT_EQ(std::get<serverMsg>(end).source, c);
  Event none = model->waitForServer(nullptr).as<Cmd::Run>()->task();
  EXPECT_EQ(std::get<serverMsg>(none).msg.Type, "disconnected");
}

// The answer is shown in the open dialog too: a form opened for it says what to do, a refused
// password is named as such, any other dialog shows the server's words in its error line.
TEST_F(AccountMessagesTest, ErrorCodesAndTextFallbacks) {
  struct Case {
    std::string code, text;
    Mode modeBefore;
    std::string joinPass;  // sent with the pending join
    Mode mode;
    int64_t joinField;
    std::string modalErr;
    bool passPrompt;
    std::string browserErr = "";
  } cases[] = {
      {"room_not_found", "нет", modeNone, "p", modeJoinRoom, 0,
       "Комнаты \"Сад\" не существует. Проверьте название.", false},
      {"wrong_password", "x", modeNone, "", modeJoinRoom, 1, "Введите пароль комнаты", false},
      {"wrong_password", "Неверный пароль комнаты", modeJoinRoom, "p", modeJoinRoom, 1,
       "Неверный пароль комнаты", false},
      {"wrong_password", "x", modeMyRooms, "p", modeMyRooms, 0, "x", true},
      {"", "НЕВЕРНЫЙ ПАРОЛЬ комнаты", modeNone, "", modeJoinRoom, 1, "Введите пароль комнаты",
       false},
      {"", "Комнаты не существует", modeNone, "p", modeJoinRoom, 0,
       "Комнаты \"Сад\" не существует. Проверьте название.", false},
      {"banned", "бан", modeNone, "p", modeNone, 0, "", false},
      {"banned", "бан", modeRoomBrowser, "", modeRoomBrowser, 0, "", false, "бан"},
      {"room_closed", "закрыта", modeCreateRoom, "", modeCreateRoom, 0, "закрыта", false},
      {"", "вы не участник", modeNone, "p", modeNone, 0, "", false},
  };
  // Reading a row: wrong_password with no dialog open and no join password sent opens the join
  // form on field 1, asking for the password. Sent from inside the join dialog, it shows the
  // server's text. From My Rooms, it turns on that list's password prompt. With no code, the text
  // alone is matched regardless of case, as with "НЕВЕРНЫЙ ПАРОЛЬ". room_not_found names
  // pendingRoom "Сад" in its message.
  for (const auto& c : cases) {
    start();
    loginAs("bob");
    model->md = c.modeBefore;
    model->pendingRoom = "Сад";
    model->pendingJoinPass = c.joinPass;
    protocol::Message err = message("error");
    err.Code = c.code;
    err.Text = c.text;
    fromServer(err);
    const std::string label = c.code + "|" + c.text;
    // Every error is also logged to the chat as "[!] " followed by its text.
    EXPECT_EQ(plainMessages().back(), "[!] " + c.text) << label;
    EXPECT_EQ(model->md, c.mode) << label;
    EXPECT_EQ(model->modalErr, c.modalErr) << label;
    EXPECT_EQ(model->roomBrowser.roomBrowserErr, c.browserErr) << label;
    EXPECT_EQ(model->myRooms.myRoomsPassMode, c.passPrompt) << label;
    if (c.mode == modeJoinRoom) {
      EXPECT_EQ(model->joinForm.joinRoom, "Сад") << label;
      EXPECT_EQ(model->joinForm.joinField, c.joinField) << label;
    }
    // Concatenating the two works because no row in the table expects both a dialog error and a
    // browser error.
    if (!c.modalErr.empty() || !c.browserErr.empty()) {
      const std::string shown = screen();
      EXPECT_NE(shown.find(c.modalErr + c.browserErr), std::string::npos) << label << "\n" << shown;
    }
    EXPECT_TRUE(model->pendingRoom.empty()) << label;
  }
}

TEST_F(AccountMessagesTest, OtherErrorsKeepThePendingJoinUnlessACreationWasPending) {
  start();
  loginAs("bob");
  model->pendingRoom = "Сад";
  // An error with neither code nor text keeps the pending join. Once pendingCreateRoom is set, the
  // next such error clears both.
  fromServer(message("error"));
  EXPECT_EQ(model->pendingRoom, "Сад");
  model->pendingCreateRoom = "Сад";
  fromServer(message("error"));
  EXPECT_TRUE(model->pendingRoom.empty());
  EXPECT_TRUE(model->pendingCreateRoom.empty());

  protocol::Message online = message("error");
  online.Code = "already_online";
  online.Text = "уже в сети";
  auto c = lastConn();
  // already_online drops the connection, goes back to the menu and puts the text in the status
  // line.
  fromServer(online);
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_EQ(model->statusMsg, "Ошибка: уже в сети");
  EXPECT_FALSE(c->alive());
}

TEST_F(AccountMessagesTest, PingIsAnsweredAndUnknownTypesChangeNothing) {
  start();
  loginAs("bob");
  fromServer(message("ping"));
  // The ping gets a pong, while the incoming "pong" sends nothing back, so only login and pong are
  // recorded.
  fromServer(message("pong"));
  EXPECT_EQ(lastConn()->sentTypes(), (std::vector<std::string>{"login", "pong"}));
}

TEST_F(AccountMessagesTest, PasswordChangeNoticeSavesTheProfileAndReturnsToTheChat) {
  saveProfile("bob", "Боб", "old-pass");
  start();
  loginAs("bob", "old-pass");
  model->scr = screenSettings;
  model->settingsTab = 2;
  model->changeNewPass = "new-pass";
  protocol::Message notice = message("system");
  notice.Text = "Пароль обновлён";
  // With changeNewPass set, "Пароль обновлён" saves the new password to the profile and keeps it
  // as reconnectPass.
  fromServer(notice);
  EXPECT_EQ(model->scr, screenChat);
  EXPECT_EQ(model->settingsTab, 0);
  EXPECT_EQ(model->reconnectPass, "new-pass");
  EXPECT_EQ(profiles->loadProfile("bob")->PasswordPlain, "new-pass");

  // The usual case: the form was emptied when the request went out; the password kept for
  // reconnection stays.
  fromServer(notice);
  EXPECT_EQ(model->reconnectPass, "new-pass");

  // Text about the room password does not count as the account notice, so the settings screen
  // stays.
  notice.Text = "пароль комнаты обновлён";
  model->scr = screenSettings;
  fromServer(notice);
  EXPECT_EQ(model->scr, screenSettings);
}

TEST_F(AccountMessagesTest, NameUpdatedRejoinsAProtectedCurrentRoom) {
  start();
  loginAs("bob");
  model->history->RememberRoom("Кухня", "k-pass", false);
  protocol::Message notice = message("system");
  notice.Text = "Отображаемое имя обновлено";
  model->currentRoom = "Сад";  // no remembered password: nothing sent
  fromServer(notice);
  EXPECT_TRUE(sentOfType(*lastConn(), "join_room").empty());
  model->currentRoom = "Кухня";
  // The current room now has the remembered password "k-pass", so the name update rejoins it with
  // that password.
  fromServer(notice);
  auto joins = sentOfType(*lastConn(), "join_room");
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].Password, "k-pass");
}

}  // namespace
}  // namespace plumo::account_test
