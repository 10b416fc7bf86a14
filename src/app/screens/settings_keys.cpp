/*
 * Routes keys on the settings screen across its three tabs: 0 profile, 1 forgotten password, 2
 * password change. handleSettingsKey handles tab switching, focus moves, Enter, paste and editing,
 * always acting on the current tab's values. The insertInto helpers cap each value at its length
 * limit. enterSettingsTab and moveSettingsFocus place the cursor at the end of the newly focused
 * value. Esc returns to the menu through backToMenuFromSettings, which empties both password
 * forms.
 */
#include <array>

#include "app/input_limits.hpp"
#include "app/model.hpp"
#include "app/text_field.hpp"
#include "protocol/limits.hpp"
#include "text/utf8.hpp"

namespace plumo {

namespace {

constexpr int64_t kTabCount = 3;
// By field: login, display name, e-mail, server, password.
constexpr std::array<std::size_t, 5> kFieldLimits = {
    protocol::limits::kLoginChars, protocol::limits::kDisplayNameChars,
    protocol::limits::kEmailChars, kServerAddressChars, kTypedPasswordChars};

// Cursors are code point indices: "пароль" has twelve bytes but its end is 6.
int64_t endOf(const std::string& s) {
  return static_cast<int64_t>(text::codePointCount(s));
}

}  // namespace

Cmd Model::handleSettingsKey(const tui::KeyEvent& key) {
  cursorVisible = true;
  const std::string& k = key.name;
  if (k == "esc") {
    backToMenuFromSettings();
  } else if (k == "tab") {
    enterSettingsTab((settingsTab + 1) % kTabCount);
  } else if (k == "shift+tab") {
    // Adding kTabCount keeps the operand non-negative: from tab 0, (0 + 3 - 1) % 3 gives 2, and
    // Tab from 2 wraps to 0.
    enterSettingsTab((settingsTab + kTabCount - 1) % kTabCount);
  } else if (k == "up" || k == "down") {
    moveSettingsFocus(k);
  } else if (k == "enter") {
    // Enter acts on the current tab: it sends the recovery request, the password change or the
    // profile.
    if (settingsTab == 1) return submitForgotPassword();
    if (settingsTab == 2) return submitChangePassword();
    return saveSettings();
  } else if (k == "ctrl+v") {
    const std::string pasted = readClipboard();
    if (settingsTab == 1) {
      insertIntoForgot(pasted);
    } else if (settingsTab == 2) {
      insertIntoChange(pasted);
    } else {
      insertIntoField(pasted);
    }
  } else if (settingsTab == 1) {
    if (!cursor_edit::applyKey(forgotEmail, forgotCursor, k, false)) {
      if (auto [typed, ok] = isRuneInput(key); ok) insertIntoForgot(typed);
    }
  } else if (settingsTab == 2) {
    // changeField picks which password the key edits: 0 the current one, 1 the new one.
    std::string& value = changeField == 0 ? changeOldPass : changeNewPass;
    if (!cursor_edit::applyKey(value, changeCursor, k, false)) {
      if (auto [typed, ok] = isRuneInput(key); ok) insertIntoChange(typed);
    }
  } else if (!cursor_edit::applyKey(fields[fieldIdx], fieldCursor, k, false)) {
    if (auto [typed, ok] = isRuneInput(key); ok) insertIntoField(typed);
  }
  return Cmd();
}

void Model::insertIntoField(std::string_view s) {
  cursor_edit::insert(fields[fieldIdx], fieldCursor, s, kFieldLimits[fieldIdx]);
}

void Model::insertIntoForgot(std::string_view s) {
  cursor_edit::insert(forgotEmail, forgotCursor, s, protocol::limits::kEmailChars);
}

void Model::insertIntoChange(std::string_view s) {
  std::string& value = changeField == 0 ? changeOldPass : changeNewPass;
  cursor_edit::insert(value, changeCursor, s, kTypedPasswordChars);
}

void Model::enterSettingsTab(int64_t tab) {
  settingsTab = tab;
  if (tab == 0) {
    fieldIdx = fieldLogin;
    fieldCursor = endOf(fields[fieldLogin]);
  } else if (tab == 1) {
    forgotCursor = endOf(forgotEmail);
  } else {
    changeField = 0;
    changeCursor = endOf(changeOldPass);
  }
}

void Model::moveSettingsFocus(const std::string& keyName) {
  if (settingsTab == 1) {
    forgotCursor = endOf(forgotEmail);
  } else if (settingsTab == 2) {
    // With two fields, up and down both toggle between 0 and 1.
    changeField = 1 - changeField;
    changeCursor = endOf(changeField == 0 ? changeOldPass : changeNewPass);
  } else {
    // A step of 4 modulo 5 moves back one: login 0 goes to password 4, display 1 goes to login 0.
    const int step = keyName == "up" ? 4 : 1;  // up wraps from the login to the password
    fieldIdx = static_cast<InputField>((fieldIdx + step) % 5);
    fieldCursor = endOf(fields[fieldIdx]);
  }
}

// Clears both forms, including their sent flags, so a later visit starts empty.
void Model::resetPasswordForms() {
  forgotLogin.clear();
  forgotEmail.clear();
  forgotField = 0;
  forgotCursor = 0;
  forgotErr.clear();
  forgotSent = false;
  changeOldPass.clear();
  changeNewPass.clear();
  changeField = 0;
  changeCursor = 0;
  changeErr.clear();
  changeSent = false;
}

void Model::backToMenuFromSettings() {
  scr = screenMenu;
  errMsg.clear();
  statusMsg.clear();
  // Reopening settings starts on the profile tab.
  settingsTab = 0;
  resetPasswordForms();
}

}  // namespace plumo
