// The account cycle against the real server: registration, leaving the chat, logging in with
// the password read back from the credential store, a refused login, recovery by mail,
// password change and profile reset. Runs inside a private session bus with a throwaway
// keyring (see CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

constexpr std::string_view kLogin = "alice";
constexpr std::string_view kDisplay = "Алиса";
constexpr std::string_view kEmail = "alice@example.com";
constexpr std::string_view kGreeting = "Привет, Алиса!";
constexpr std::string_view kLoginFail =
    "Неверный логин или пароль. Проверьте раскладку и Caps Lock.";

class LoginFlow : public ServerScenario {
 protected:
  LoginFlow() : ServerScenario("plumo-flow") {}

  std::filesystem::path profileDir() const { return root_.path() / "profiles"; }

  // The client on a 100x40 terminal; every start shares one profile folder, as a user's
  // program started again would.
  std::unique_ptr<Session> startClient() {
    std::string error;
    auto s = Session::start(
        {.program = PLUMO_BINARY,
         .args = {"-profile-dir", profileDir().string(), "-addr", server_->address()},
         .rows = 40,
         .cols = 100,
         .env = {{"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}}},
        &error);
    EXPECT_TRUE(s) << error;
    if (s) {
      EXPECT_TRUE(s->waitForText("Выход", kStartTimeout)) << s->screenText();
    }
    return s;
  }

  static void pressTimes(Session& s, std::string_view key, int times) {
    for (int i = 0; i < times; ++i) s.press(key);
  }

  // The chat screen after the server accepted the login: the prompt greets too, and the
  // chat shows its footer before the answer comes.
  static bool waitForChat(Session& s) {
    return s.waitFor([&] { return s.find(kGreeting) && s.find("Войти в комнату"); },
                     kServerTimeout);
  }

  // From the first start's menu: the registration form filled in and sent.
  void registerAccount(Session& s) {
    ASSERT_TRUE(s.find("Регистрация")) << s.screenText();
    s.press("enter");
    ASSERT_TRUE(s.waitForText("Пароль сохраняется только при сохранении настроек."))
        << s.screenText();
    s.type(kLogin);
    s.press("down");
    s.type(kDisplay);
    s.press("down");
    s.type(kEmail);
    s.press("down");
    // The registration form starts from the built-in server address.
    pressTimes(s, "backspace", 64);
    s.type(server_->address());
    s.press("down");
    s.type(kPassword);
    s.press("enter");
    ASSERT_TRUE(waitForChat(s)) << s.screenText();
  }

  // From the chat screen just after a login: the footer's last button, reached leftwards
  // from its first.
  static void leaveChat(Session& s) {
    s.press("left");
    s.press("enter");
    ASSERT_TRUE(s.waitFor([&] { return !s.find("Привет,") && s.find("Настройки"); }))
        << s.screenText();
  }

  static void quitFromMenu(Session& s) {
    s.press("q");
    EXPECT_EQ(s.waitForExit(std::chrono::seconds(10)), 0);
  }

  // Registered, left to the menu and quit: the profile folder holds the account.
  void registerAndQuit() {
    auto s = startClient();
    ASSERT_TRUE(s);
    registerAccount(*s);
    leaveChat(*s);
    quitFromMenu(*s);
  }

  std::string profileFileText() const {
    return readFile(profileDir() / ("profile_" + std::string(kLogin) + ".json"));
  }
};

TEST_F(LoginFlow, RegistersThenLogsInAgainWithTheStoredPassword) {
  ASSERT_NO_FATAL_FAILURE(registerAndQuit());
  const std::string profile = profileFileText();
  EXPECT_NE(profile.find(std::string(kEmail)), std::string::npos) << profile;
  EXPECT_EQ(profile.find(std::string(kPassword)), std::string::npos)
      << "the password belongs in the credential store, not the file";

  auto s = startClient();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->find("Войти")) << s->screenText();
  EXPECT_FALSE(s->find("Регистрация"));
  s->press("enter");
  ASSERT_TRUE(waitForChat(*s)) << s->screenText();
  EXPECT_FALSE(s->find("Пароль не сохранён"));
  EXPECT_TRUE(s->find("Войти в комнату"));
  leaveChat(*s);
  quitFromMenu(*s);
}

TEST_F(LoginFlow, WrongSavedPasswordAsksAgainAndRecoveryMailsANewOne) {
  ASSERT_NO_FATAL_FAILURE(registerAndQuit());
  auto s = startClient();
  ASSERT_TRUE(s);

  // Settings open on the server field; the password field is below it.
  s->press("down");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сброс профиля")) << s->screenText();
  s->press("down");
  pressTimes(*s, "backspace", 64);
  s->type("wrong-one");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Настройки сохранены")) << s->screenText();

  s->press("up");
  s->press("enter");
  ASSERT_TRUE(s->waitForText(kLoginFail, kServerTimeout)) << s->screenText();
  EXPECT_TRUE(s->find("Пароль не сохранён. Введите его для входа (он не сохранится)."));
  EXPECT_TRUE(s->find(kGreeting));

  s->press("f");
  ASSERT_TRUE(s->waitForText("Восстановление пароля")) << s->screenText();
  s->type(kEmail);
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Письмо отправлено", kServerTimeout)) << s->screenText();

  std::smatch match;
  const std::regex letter(R"(Новый пароль: (\S+))");
  std::string outbox;
  ASSERT_TRUE(s->waitFor(
      [&] {
        outbox = server_->outbox();
        return std::regex_search(outbox, match, letter);
      },
      kServerTimeout))
      << server_->log();
  const std::string mailed = match[1];
  EXPECT_NE(outbox.find(std::string(kLogin)), std::string::npos) << outbox;

  // The mailed password is typed by hand: it holds no letter of the recovery key, which
  // would open the recovery screen again.
  EXPECT_EQ(mailed.find_first_of("fF"), std::string::npos) << mailed;
  EXPECT_EQ(mailed.find("а"), std::string::npos) << mailed;
  EXPECT_EQ(mailed.find("А"), std::string::npos) << mailed;
  s->press("x");
  ASSERT_TRUE(s->waitForText("Пароль не сохранён")) << s->screenText();
  s->type(mailed);
  s->press("enter");
  ASSERT_TRUE(waitForChat(*s)) << s->screenText();
  leaveChat(*s);
  quitFromMenu(*s);
}

TEST_F(LoginFlow, PasswordChangeWhileOfflineThenProfileReset) {
  ASSERT_NO_FATAL_FAILURE(registerAndQuit());
  auto s = startClient();
  ASSERT_TRUE(s);

  s->press("down");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сброс профиля")) << s->screenText();
  s->press("tab");
  s->press("tab");
  ASSERT_TRUE(s->waitForText("Текущий пароль")) << s->screenText();
  s->type(kPassword);
  s->press("down");
  s->type("secret2");
  s->press("enter");
  // Not connected: the change logs in first, and the accepted login opens the chat.
  ASSERT_TRUE(waitForChat(*s)) << s->screenText();
  ASSERT_TRUE(s->waitForText("Пароль обновлён", kServerTimeout)) << s->screenText();
  leaveChat(*s);
  quitFromMenu(*s);

  // The new password is what the next start logs in with.
  s = startClient();
  ASSERT_TRUE(s);
  s->press("enter");
  ASSERT_TRUE(waitForChat(*s)) << s->screenText();
  EXPECT_FALSE(s->find("Пароль не сохранён"));
  leaveChat(*s);

  // An emptied login deletes the profile.
  s->press("down");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сброс профиля")) << s->screenText();
  pressTimes(*s, "up", 3);
  pressTimes(*s, "backspace", 40);
  s->press("enter");
  ASSERT_TRUE(s->waitFor([&] { return s->find("Профиль удалён") && s->find("Регистрация"); }))
      << s->screenText();
  EXPECT_FALSE(std::filesystem::exists(profileDir() / "profile_alice.json"));
  quitFromMenu(*s);
}

TEST_F(LoginFlow, UnreachableServerIsNamedInsideTheSettingsBox) {
  const std::string address = "127.0.0.1:1";
  std::string error;
  auto s = Session::start({.program = PLUMO_BINARY,
                           .args = {"-profile-dir", profileDir().string(), "-addr", address},
                           .rows = 40,
                           .cols = 100},
                          &error);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(s->waitForText("Регистрация", kStartTimeout)) << s->screenText();
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Пароль сохраняется")) << s->screenText();
  s->type("bob");
  pressTimes(*s, "down", 3);
  pressTimes(*s, "backspace", 64);
  s->type(address);
  s->press("down");
  s->type("secret1");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сервер 127.0.0.1:1 недоступен.", kServerTimeout)) << s->screenText();
  EXPECT_TRUE(s->find("Регистрация"));
  // The message is wrapped inside the box: every row it spans is closed by the right border
  // at the title bar's column.
  ASSERT_TRUE(s->waitForText("сеть работает.")) << s->screenText();
  const Position start = *s->find("Сервер 127.0.0.1:1");
  const Position end = *s->find("сеть работает.");
  const int right = s->find("╮")->col;
  EXPECT_GT(end.row, start.row) << s->screenText();
  for (int row = start.row; row <= end.row; ++row) {
    EXPECT_EQ(s->cell(row, right).text, "│") << s->screenText();
  }
  s->press("esc");
  ASSERT_TRUE(s->waitForText("Выход")) << s->screenText();
  quitFromMenu(*s);
}

}  // namespace
}  // namespace plumo::e2e
