// Without a reachable credential store the account still works; the user is told, once and
// on screen, that the password is not kept, and the password prompt says why it asks.
#include <fstream>

#include "account_fixture.hpp"

namespace plumo::account_test {
namespace {

constexpr std::string_view kNotKept = "Пароль не сохранён: хранилище паролей недоступно";

class CredentialStoreAbsentTest : public AccountTest {
 protected:
  CredentialStoreAbsentTest() { credentials->setReachable(false); }

  static protocol::Message accepted(std::string type) {
    return protocol::Message{.Type = std::move(type), .ID = "bob-id", .Login = "bob"};
  }

  std::string profileFile() const {
    std::ifstream in(dir_ / "profile_bob.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool listed(std::string_view text) const {
    for (const std::string& line : plainMessages()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(CredentialStoreAbsentTest, RegistrationSaysOnceThatThePasswordIsNotKept) {
  start();
  // At 80 x 24 the line is wider than the message pane: it is wrapped, not cut.
  model->Update(tui::WindowSizeEvent{80, 24});
  model->scr = screenSettings;
  model->fields = {"bob", "Боб", "", "h:1", "pw1234"};
  model->saveSettings();
  fromServer(accepted("register_ok"));
  EXPECT_TRUE(listed("[!] Пароль не сохранён:"));
  EXPECT_NE(screen().find("[!] Пароль не сохранён:"), std::string::npos) << screen();
  EXPECT_NE(screen().find("паролей недоступно"), std::string::npos) << screen();
  const auto saved = profiles->loadProfile("bob");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->DisplayName, "Боб");
  EXPECT_EQ(profileFile().find("pw1234"), std::string::npos);

  // The next login of the session (a reconnection) does not say it again.
  model->messages.clear();
  fromServer(accepted("login_ok"));
  EXPECT_FALSE(listed("Пароль не сохранён"));
}

TEST_F(CredentialStoreAbsentTest, ThePromptSaysWhyItAsks) {
  saveProfile("bob", "Боб", "");
  start();
  model->tryAutoLogin();
  ASSERT_EQ(model->scr, screenAskPassword);
  EXPECT_NE(screen().find("Хранилище паролей недоступно — пароль не сохранён."), std::string::npos)
      << screen();

  // With a reachable store that has no password, the prompt asks as it always did.
  credentials->setReachable(true);
  start();
  model->tryAutoLogin();
  ASSERT_EQ(model->scr, screenAskPassword);
  EXPECT_EQ(screen().find("Хранилище паролей недоступно"), std::string::npos) << screen();
}

TEST_F(CredentialStoreAbsentTest, SettingsSaveKeepsTheRestAndSaysThePasswordWasNot) {
  saveProfile("bob", "Боб", "");
  start();
  model->scr = screenSettings;
  model->fields = {"bob", "Бобби", "b@x.org", "h:2", "typed-pw"};
  model->saveSettings();
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_TRUE(model->errMsg.empty()) << model->errMsg;
  EXPECT_EQ(model->statusMsg, "Настройки сохранены\n" + std::string(kNotKept));
  for (std::string_view line : {std::string_view("Настройки сохранены"), kNotKept}) {
    EXPECT_NE(screen().find(line), std::string::npos) << screen();
  }
  const auto saved = profiles->loadProfile("bob");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->DisplayName, "Бобби");
  EXPECT_EQ(saved->Email, "b@x.org");
  EXPECT_EQ(saved->Server, "h:2");
  EXPECT_EQ(profileFile().find("typed-pw"), std::string::npos);
  // "Войти" asks for the password that was not kept.
  model->tryAutoLogin();
  EXPECT_EQ(model->scr, screenAskPassword);
}

}  // namespace
}  // namespace plumo::account_test
