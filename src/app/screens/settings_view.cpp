#include <algorithm>
#include <array>

#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kBoxWidth = 70;
constexpr int kFieldWidth = 35;
constexpr int kContentLineBreaks = 22;

struct FormField {
  InputField field;
  std::string_view label;
};
constexpr std::array<FormField, 5> kFormFields = {{{fieldLogin, "Логин"},
                                                   {fieldDisplay, "Имя"},
                                                   {fieldEmail, "Email"},
                                                   {fieldServer, "Сервер"},
                                                   {fieldPassword, "Пароль"}}};

constexpr std::array<std::string_view, 3> kTabLabels = {"  Настройки  ", " Забыл пароль ",
                                                        "Сменить пароль"};

std::string tabBar(int64_t current) {
  std::vector<std::string> tabs;
  for (std::size_t i = 0; i < kTabLabels.size(); ++i) {
    const tui::Style& style =
        static_cast<int64_t>(i) == current ? styleFooterBtnActive : styleFooterBtn;
    tabs.push_back(style.render(" " + std::string(kTabLabels[i]) + " "));
  }
  return tui::joinHorizontal(tui::kTop, tabs);
}

// Pads the content to a fixed number of lines so that the box keeps its height across tabs.
void padToLineBreaks(std::string& content) {
  auto breaks = std::count(content.begin(), content.end(), '\n');
  for (; breaks < kContentLineBreaks; ++breaks) content += '\n';
}

}  // namespace

std::string Model::viewProfileTab() const {
  std::string out = "\n";
  for (std::size_t i = 0; i < kFormFields.size(); ++i) {
    const FormField& f = kFormFields[i];
    if (i > 0) out += "\n";
    out += renderInputField({.label = f.label,
                             .value = fields[f.field],
                             .cursor = fieldCursor,
                             .active = fieldIdx == f.field,
                             .mask = f.field == fieldPassword,
                             .width = kFieldWidth},
                            cursorVisible);
  }
  out += "\n\n";
  if (profile) {
    out += styleHelp.render(
        "Сброс профиля: очистите поле «Логин» и нажмите Enter.\n"
        "Tab - перемещение между вкладками");
  } else {
    out += styleHelp.render("Пароль сохраняется только при сохранении настроек.");
  }
  return out;
}

std::string Model::viewSettingsContent() const {
  std::string content = tabBar(settingsTab) + "\n\n";
  if (settingsTab == 1) {
    content += viewForgotTab();
  } else if (settingsTab == 2) {
    content += viewChangeTab();
  } else {
    content += viewProfileTab();
  }
  if (!errMsg.empty()) content += "\n" + styleError.render(errMsg);
  if (!statusMsg.empty()) content += "\n" + styleSystem.render(statusMsg);
  padToLineBreaks(content);
  return content;
}

std::string Model::viewSettings() const {
  const std::string title =
      tui::Style()
          .bold()
          .foreground(colLightGrey)
          .background(colHeaderBg)
          .width(kBoxWidth)
          .render(padRight(profile ? " Настройки" : " Регистрация", kBoxWidth));
  std::string rule;
  for (int i = 0; i < kBoxWidth; ++i) rule += "─";
  const std::string separator = styleHelp.render(rule);
  // Long lines (an unreachable server's message) wrap inside the padding, not across it.
  const std::string content =
      tui::Style().padding(1, 4, 1, 4).width(kBoxWidth).render(viewSettingsContent());
  const std::string box =
      styleBorder.width(kBoxWidth).render(title + "\n" + separator + "\n" + content);
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
