// The client where no credential store can be reached (no session bus, as on a server over
// SSH): the account works, the password is asked for at every start, and the user is told
// why, on screen, at registration, at the prompt and when saving the settings.
#include <gtest/gtest.h>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

constexpr std::string_view kLogin = "nokeys";
constexpr std::string_view kDisplay = "Без ключей";
// The chat's line is wrapped at 80 columns after the colon; the menu's is not.
constexpr std::string_view kNotKeptLine = "[!] Пароль не сохранён:";
constexpr std::string_view kNotKept = "Пароль не сохранён: хранилище паролей недоступно";

class CredentialStoreAbsent : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(root_.path());
    ASSERT_NE(server_->port(), 0) << server_->log();
  }

  // 80 x 24, the smallest terminal the texts must fit; no session bus in the environment.
  std::unique_ptr<Session> startClient() {
    std::string error;
    auto s = Session::start({.program = PLUMO_BINARY,
                             .args = {"-profile-dir", (root_.path() / "profiles").string(), "-addr",
                                      server_->address()}},
                            &error);
    EXPECT_TRUE(s) << error;
    if (s) {
      EXPECT_TRUE(s->waitForText("Выход", kStartTimeout)) << s->screenText();
    }
    return s;
  }

  static void leaveChatAndQuit(Session& s) {
    s.press("left");
    s.press("enter");
    ASSERT_TRUE(s.waitFor([&] { return !s.find("Привет,") && s.find("Настройки"); }))
        << s.screenText();
    s.press("q");
    EXPECT_EQ(s.waitForExit(std::chrono::seconds(10)), 0);
  }

  TempDir root_{"plumo-nokeys"};
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(CredentialStoreAbsent, TheUserIsToldAndTheAccountStillWorks) {
  {
    auto s = startClient();
    ASSERT_TRUE(s);
    ASSERT_NO_FATAL_FAILURE(submitRegistration(*s, kLogin, kDisplay, server_->address()));
    ASSERT_TRUE(s->waitForText(greeting(kDisplay), kServerTimeout)) << s->screenText();
    EXPECT_TRUE(s->waitForText(kNotKeptLine)) << s->screenText();
    ASSERT_NO_FATAL_FAILURE(leaveChatAndQuit(*s));
  }
  const std::string profile = readFile(root_.path() / "profiles" / "profile_nokeys.json");
  EXPECT_NE(profile.find("\"login\": \"nokeys\""), std::string::npos) << profile;
  EXPECT_EQ(profile.find(std::string(kPassword)), std::string::npos) << profile;

  auto s = startClient();
  ASSERT_TRUE(s);
  s->press("enter");  // "Войти"
  ASSERT_TRUE(s->waitForText("Хранилище паролей недоступно — пароль не сохранён."))
      << s->screenText();
  s->type(kPassword);
  s->press("enter");
  // The prompt greets too: the chat's footer with the greeting is the accepted login.
  ASSERT_TRUE(s->waitFor([&] { return s->find(greeting(kDisplay)) && s->find("Войти в комнату"); },
                         kServerTimeout))
      << s->screenText();
  EXPECT_FALSE(s->find(kNotKeptLine)) << "told once, at registration: " << s->screenText();

  // Back on the menu, the settings hold the password of the login; saving them keeps the
  // rest and says that the password was not kept.
  s->press("left");
  s->press("enter");
  ASSERT_TRUE(s->waitFor([&] { return !s->find("Привет,") && s->find("Настройки"); }))
      << s->screenText();
  s->press("down");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сервер:")) << s->screenText();  // the hint below is off 80 x 24
  s->press("up");  // the settings open on the server field; the e-mail is above it
  for (int i = 0; i < 32; ++i) s->press("backspace");
  s->type("new@example.com");
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Настройки сохранены")) << s->screenText();
  EXPECT_TRUE(s->find(kNotKept)) << s->screenText();
  EXPECT_NE(readFile(root_.path() / "profiles" / "profile_nokeys.json").find("new@example.com"),
            std::string::npos);
  s->press("q");
  EXPECT_EQ(s->waitForExit(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace plumo::e2e
