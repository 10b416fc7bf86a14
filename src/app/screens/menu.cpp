/*
 * Runs the main menu: keys move a selection over menuItems, and Enter dispatches by the item's
 * label. The view draws a title bar, the logo, any status line and the buttons inside a centered
 * box sized to the logo.
 */
#include <algorithm>

#include "app/command_keys.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr std::string_view kMenuTitle = "☭ plumo";
constexpr std::string_view kVersion = "ver 0.5";

}  // namespace

Cmd Model::handleMenuKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "up" || isCommandKey(k, 'k')) {
    menuIdx = std::max<int64_t>(menuIdx - 1, 0);
  } else if (k == "down" || isCommandKey(k, 'j')) {
    // With an empty menu this gives -1, which runMenuItem's range check then ignores.
    menuIdx = std::min<int64_t>(menuIdx + 1, static_cast<int64_t>(menuItems.size()) - 1);
  } else if (k == "enter") {
    return runMenuItem();
  } else if (k == "ctrl+c" || isCommandKey(k, 'q')) {
    // Quitting by key logs out first; the "Выход" item quits without sending a logout.
    sendLogout();
    return Cmd::quit();
  }
  return Cmd();
}

Cmd Model::runMenuItem() {
  if (menuIdx < 0 || menuIdx >= static_cast<int64_t>(menuItems.size())) return Cmd();
  const std::string& item = menuItems[static_cast<std::size_t>(menuIdx)];
  // Items are matched by their exact label text, so an unmatched label does nothing.
  if (item == "Войти") return tryAutoLogin();
  if (item == "Регистрация") {
    openRegistrationForm();
  } else if (item == "Настройки") {
    openSettings();
  } else if (item == "Выход") {
    return Cmd::quit();
  }
  return Cmd();
}

void Model::openRegistrationForm() {
  scr = screenSettings;
  fieldIdx = fieldLogin;
  fields = {};
  fields[fieldServer] = services_.defaultServer;
  // Registration starts from a blank form and drops the loaded profile.
  hasProfile = false;
  profile.reset();
  errMsg.clear();
  statusMsg.clear();
}

void Model::openSettings() {
  scr = screenSettings;
  fieldIdx = fieldServer;
  // The cursor starts after the last code point of the server address.
  fieldCursor = static_cast<int64_t>(text::codePointCount(fields[fieldServer]));
  settingsTab = 0;
  errMsg.clear();
  statusMsg.clear();
}

std::string Model::viewMenu() const {
  const std::string logo = renderLogo();
  const int innerWidth = tui::width(logo);

  const std::string left = styleVersion.render(kMenuTitle);
  const std::string right = styleVersion.render(kVersion);
  // The version sits flush right with at least one space between: a 30-wide logo with an 8-wide
  // title and a 7-wide version leaves 15 spaces.
  const int gap = std::max(innerWidth - tui::width(left) - tui::width(right), 1);
  const std::string title = left + std::string(static_cast<std::size_t>(gap), ' ') + right;

  std::string buttons;
  for (std::size_t i = 0; i < menuItems.size(); ++i) {
    if (i > 0) buttons += '\n';
    const tui::Style& style =
        static_cast<int64_t>(i) == menuIdx ? styleMenuBtnActive : styleMenuBtn;
    buttons += style.render(" " + menuItems[i] + " ");
  }

  std::string body = title + "\n\n" + logo;
  if (!statusMsg.empty()) body += "\n\n" + styleHelp.render(statusMsg);
  body += "\n\n" + buttons;

  const std::string box = styleBorder.padding(1, 4, 2, 4).render(centerBlock(body, innerWidth));
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
