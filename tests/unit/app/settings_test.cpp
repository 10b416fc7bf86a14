/*
 * Tests the settings screen of the account model: the checks run on Enter, resetting a profile
 * with a blank login, saving to the profile store, renaming versus logging in again on a live
 * connection, key navigation, and layout at several terminal sizes. Each test calls start() first,
 * then openForm puts the model straight onto the settings screen with five field values, skipping
 * typing. Judging by the cases and labels, the fields go login, name, email, server, password.
 * Tests check the model's fields, the fixture's profile store, the scripted connections and the
 * rendered screen.
 */
#include <cstring>

#include "account_fixture.hpp"

namespace plumo::account_test {
namespace {

class SettingsTest : public AccountTest {
 protected:
  // Sets only the screen and the fields; focus, error text and tab stay as they were, so tests set
  // those themselves.
  void openForm(std::array<std::string, 5> values) {
    model->scr = screenSettings;
    model->fields = std::move(values);
  }
};

// Each row fails only the first check it meets, so the order of checks is pinned: a server of one
// blank counts as missing, "BOB" matches login "bob" regardless of case, and the limits are 32,
// 32, 64 and at least 4.
TEST_F(SettingsTest, ChecksRunInOrderAndKeepTheForm) {
  struct Case {
    std::array<std::string, 5> form;
    std::string err;
  } cases[] = {
      {{"", "", "", "h:1", "pw12"}, "Логин и сервер обязательны"},
      {{"bob", "", "", " ", "pw12"}, "Логин и сервер обязательны"},
      {{"bob", "", "bob.example.org", "h:1", "pw12"}, "Некорректный email"},
      {{"bob", "BOB", "", "h:1", "pw12"}, "Имя не должно совпадать с логином (это небезопасно)"},
      {{std::string(33, 'a'), "", "", "h:1", "pw12"}, "Логин не длиннее 32 символов"},
      {{"bob", std::string(33, 'b'), "", "h:1", "pw12"}, "Имя не длиннее 32 символов"},
      {{"bob", "", "", std::string(65, 'h'), "pw12"}, "Сервер не длиннее 64 символов"},
      {{"bob", "", "", "h:1", "pw1"}, "Пароль минимум 4 символа"},
  };
  start();
  for (const auto& c : cases) {
    openForm(c.form);
    model->Update(key("enter"));
    // Login and name are streamed so a failing row can be told apart.
    EXPECT_EQ(model->errMsg, c.err) << c.form[0] << "|" << c.form[1];
    // A rejected form is left exactly as typed and the screen does not change.
    EXPECT_EQ(model->fields, c.form);
    EXPECT_EQ(model->scr, screenSettings);
  }
  // No rejected row may dial.
  EXPECT_TRUE(dialed.empty());
  openForm({" bob ", "", "", "h:1", "pw12"});  // an empty e-mail passes; 4 characters suffice
  model->Update(key("enter"));
  // The login is trimmed before it is sent in the first message, of type "auth".
  EXPECT_EQ(lastConn()->sent().at(0).Type, "auth");
  EXPECT_EQ(lastConn()->sent().at(0).Login, "bob");
}

// A blank login wins over the other fields, which would fail validation here, so the reset happens
// before any check.
TEST_F(SettingsTest, EmptyLoginWithAProfileResetsIt) {
  saveProfile("bob", "Боб", "pw");
  start();
  openForm({"  ", "x", "no-at", "", ""});
  model->Update(key("enter"));
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_EQ(model->statusMsg, "Профиль удалён");
  EXPECT_TRUE(profiles->ListProfiles().empty());
  EXPECT_NE(screen().find("Профиль удалён"), std::string::npos);
}

// An empty password keeps the stored one, and since "BOB" matches the saved "bob", the saved ID is
// kept too. Saving also resets the tab and clears forgotEmail.
TEST_F(SettingsTest, SavingKeepsTheSavedPasswordAndTheIdOfTheSameLogin) {
  saveProfile("bob", "Боб", "saved-pw");
  start();
  model->settingsTab = 1;
  model->forgotEmail = "x@y.z";
  openForm({"BOB", "Бобби", "b@x.org", "h:2", ""});
  model->saveSettings();
  auto saved = profiles->loadProfile("BOB");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->PasswordPlain, "saved-pw");
  EXPECT_EQ(saved->ID, "bob-id");
  EXPECT_EQ(saved->DisplayName, "Бобби");
  EXPECT_EQ(model->statusMsg, "Настройки сохранены");
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_EQ(model->settingsTab, 0);
  EXPECT_TRUE(model->forgotEmail.empty());
}

// With the same password only a set_display goes over the existing connection; a new password
// closes it and dials again, so conns grows to two.
TEST_F(SettingsTest, LiveConnectionNewPasswordLogsInAnewSameOneOnlyRenames) {
  saveProfile("bob", "Боб", "pw1234");
  start();
  model->doLogin("bob", "pw1234", "h:1");
  auto first = lastConn();
  model->display = "Боб";
  openForm({"bob", "Бобби", "", "h:1", "pw1234"});
  model->saveSettings();
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(first->sentTypes(), (std::vector<std::string>{"login", "set_display"}));
  EXPECT_EQ(first->sent().back().DisplayName, "Бобби");

  openForm({"bob", "Бобби", "", "h:1", "new-pw"});
  Cmd cmd = model->saveSettings();
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_FALSE(first->alive());
  EXPECT_EQ(conns[1]->sent().at(0).Password, "new-pw");
  EXPECT_EQ(model->scr, screenChat);
  EXPECT_NE(cmd.as<Cmd::Run>(), nullptr);
}

// Up from login wraps to password. "bob" plus "by" is "bobby"; left then backspace removes the
// second 'b', giving "boby". A 29-character paste would make 33 characters, so none of it goes in.
TEST_F(SettingsTest, KeysMoveBetweenFieldsAndTabsWithinLimits) {
  start();
  openForm({"bob", "", "", "h:1", ""});
  model->fieldIdx = fieldLogin;
  model->Update(key("up"));
  EXPECT_EQ(model->fieldIdx, fieldPassword);
  model->Update(key("down"));
  EXPECT_EQ(model->fieldIdx, fieldLogin);
  EXPECT_EQ(model->fieldCursor, 3);
  typeText("by");
  model->Update(key("left"));
  model->Update(key("backspace"));
  EXPECT_EQ(model->fields[fieldLogin], "boby");
  model->Update(paste(std::string(29, 'x')));  // would pass 32: refused whole
  EXPECT_EQ(model->fields[fieldLogin], "boby");

  // Shift+tab from tab 0 wraps to tab 2, whose two fields are the old and the new password.
  model->Update(key("shift+tab"));
  EXPECT_EQ(model->settingsTab, 2);
  typeText("old");
  model->Update(key("down"));
  typeText("new");
  EXPECT_EQ(model->changeOldPass, "old");
  EXPECT_EQ(model->changeNewPass, "new");
  model->Update(key("tab"));
  EXPECT_EQ(model->settingsTab, 0);
  EXPECT_EQ(model->fieldIdx, fieldLogin);
  model->Update(key("esc"));
  EXPECT_EQ(model->scr, screenMenu);
  EXPECT_TRUE(model->changeOldPass.empty());
  EXPECT_EQ(model->fields[fieldLogin], "boby");  // kept, not saved
  EXPECT_TRUE(profiles->ListProfiles().empty());
}

// The password shows as six asterisks, one per character of "secret".
TEST_F(SettingsTest, BoxKeepsItsHeightAcrossTabs) {
  start();
  openForm({"bob", "", "", "h:1", "secret"});
  std::vector<std::size_t> heights;
  for (int tab = 0; tab < 3; ++tab) {
    const std::string shown = screen();
    if (tab == 0) {
      EXPECT_NE(shown.find("Регистрация"), std::string::npos);
      EXPECT_NE(shown.find("******"), std::string::npos);
      EXPECT_EQ(shown.find("secret"), std::string::npos);
    }
    heights.push_back(static_cast<std::size_t>(tui::height(model->viewSettings())));
    model->Update(key("tab"));
  }
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_EQ(heights[1], heights[2]);
  EXPECT_EQ(tui::width(model->viewSettings()), 100);  // placed in the 100-cell terminal
}

// The border bar is a multi-byte character, hence strlen instead of one char.
std::string withoutBlanksAndBorders(std::string s) {
  for (std::size_t at; (at = s.find("│")) != std::string::npos;) s.erase(at, std::strlen("│"));
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}

TEST_F(SettingsTest, SmallTerminalsShowEveryFieldTheErrorAndTheHint) {
  const std::string error =
      "Сервер h:1 недоступен. Проверьте, что он запущен, адрес верный и сеть работает. "
      "(dial tcp 127.0.0.1:1: connect: connection refused)";
  start();
  // The last size, 71x30, stays in effect for the tab checks after this loop.
  for (const auto& [w, h] : {std::pair{80, 24}, {70, 18}, {71, 30}}) {
    model->Update(tui::WindowSizeEvent{w, h});
    openForm({"bob", "Боб", "b@x", "h:1", "pw"});
    model->errMsg = error;
    for (const InputField focused : {fieldLogin, fieldPassword}) {
      model->fieldIdx = focused;
      const std::string shown = screen();
      // The view must fill the terminal's height exactly and never exceed its width.
      EXPECT_EQ(tui::height(model->View()), h) << w << "x" << h;
      EXPECT_LE(tui::width(model->View()), w) << w << "x" << h;
      for (const char* label : {"Логин:", "Имя:", "Email:", "Сервер:", "Пароль:"}) {
        EXPECT_NE(shown.find(label), std::string::npos) << label << "\n" << shown;
      }
      EXPECT_NE(shown.find("Пароль сохраняется только при сохранении настроек."), std::string::npos)
          << shown;
      // The error is read whole across the lines it wraps onto, borders and blanks left out.
      EXPECT_NE(withoutBlanksAndBorders(shown).find(withoutBlanksAndBorders(error)),
                std::string::npos)
          << shown;
    }
  }
  for (int tab = 1; tab < 3; ++tab) {
    model->Update(key("tab"));
    EXPECT_EQ(tui::height(model->View()), 30);
    EXPECT_NE(screen().find(tab == 1 ? "Enter — отправить" : "Enter — сменить"), std::string::npos)
        << screen();
  }
}

}  // namespace
}  // namespace plumo::account_test
