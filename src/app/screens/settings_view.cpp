#include <algorithm>
#include <array>

#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kBoxWidth = 70;
constexpr int kSettingsFieldWidth = 35;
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

std::string rule(int cells) {
  std::string out;
  for (int i = 0; i < cells; ++i) out += "─";
  return out;
}

}  // namespace

std::string Model::viewProfileTab(bool compact) const {
  std::string out = compact ? "" : "\n";
  for (std::size_t i = 0; i < kFormFields.size(); ++i) {
    const FormField& f = kFormFields[i];
    if (i > 0) out += "\n";
    out += renderInputField({.label = f.label,
                             .value = fields[f.field],
                             .cursor = fieldCursor,
                             .active = fieldIdx == f.field,
                             .mask = f.field == fieldPassword,
                             .width = kSettingsFieldWidth,
                             .compact = compact},
                            cursorVisible);
  }
  out += compact ? "\n" : "\n\n";
  if (profile) {
    out += styleHelp.render(
        "Сброс профиля: очистите поле «Логин» и нажмите Enter.\n"
        "Tab - перемещение между вкладками");
  } else {
    out += styleHelp.render("Пароль сохраняется только при сохранении настроек.");
  }
  return out;
}

std::string Model::viewSettingsContent(bool compact) const {
  std::string content = tabBar(settingsTab) + (compact ? "\n" : "\n\n");
  if (settingsTab == 1) {
    content += viewForgotTab(compact);
  } else if (settingsTab == 2) {
    content += viewChangeTab(compact);
  } else {
    content += viewProfileTab(compact);
  }
  if (!errMsg.empty()) content += "\n" + styleError.render(errMsg);
  if (!statusMsg.empty()) content += "\n" + styleSystem.render(statusMsg);
  if (!compact) padToLineBreaks(content);
  return content;
}

// The form as drawn on a terminal with room for it: 70 cells wide, boxed fields and a fixed
// height. Where that does not fit, the box narrows to the terminal and the form turns
// compact (one line per field, no blank lines kept for other tabs), so that the focused
// field, the error or status line and the hint stay in sight on 80 x 24 and smaller.
std::string Model::viewSettings() const {
  const int boxWidth =
      width >= kBoxWidth + 2 || width <= 0 ? kBoxWidth : static_cast<int>(width) - 2;
  const auto draw = [&](bool compact) {
    const std::string title =
        tui::Style()
            .bold()
            .foreground(colLightGrey)
            .background(colHeaderBg)
            .width(boxWidth)
            .render(padRight(profile ? " Настройки" : " Регистрация", boxWidth));
    const std::string separator = styleHelp.render(rule(boxWidth));
    // Long lines (an unreachable server's message) wrap inside the padding, not across it.
    const tui::Style padding =
        compact ? tui::Style().padding(0, 2, 0, 2) : tui::Style().padding(1, 4, 1, 4);
    const std::string content = padding.width(boxWidth).render(viewSettingsContent(compact));
    return styleBorder.width(boxWidth).render(title + "\n" + separator + "\n" + content);
  };
  std::string box = draw(false);
  if (boxWidth < kBoxWidth || (height > 0 && tui::height(box) > height)) box = draw(true);
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    box);
}

}  // namespace plumo
