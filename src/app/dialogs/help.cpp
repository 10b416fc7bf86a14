#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr std::string_view kHelpText =
    "Команды и горячие клавиши:\n"
    "\n"
    "  Tab              переключение между полем ввода и кнопками\n"
    "  ←/→              выбор кнопки (когда фокус на панели кнопок)\n"
    "  Enter            отправить сообщение или активировать кнопку\n"
    "  PageUp/PageDown  прокрутка истории чата\n"
    "  Home / End       в начало / в конец истории\n"
    "  ↑ / ↓            прокрутка по строке (вне поля ввода)\n"
    "  Esc              закрыть окно\n"
    "\n"
    "Кнопки:\n"
    "  Войти в комнату   ввести имя и пароль комнаты\n"
    "  Мои комнаты       список ваших комнат (Enter — войти)\n"
    "  Добавить комнату  создать новую (вы станете админом)\n"
    "  Удалить комнату   список ваших комнат (Enter — удалить)\n"
    "  Помощь            эта справка\n"
    "  Выход             вернуться в главное меню\n"
    "\n"
    "Сброс профиля: в Настройках очистите поле «Логин» и сохраните (Enter).\n"
    "\n"
    "Нажмите Enter или Esc, чтобы закрыть.";

// How the help window fits the terminal: its text (wrapped when the terminal is narrower
// than the text), the padding kept and how many text lines are shown at once.
struct HelpLayout {
  std::vector<std::string> lines;
  int padV = 2;
  int padH = 4;
  int visible = 0;
};

HelpLayout helpLayout(int64_t width, int64_t height) {
  HelpLayout l;
  std::string text(kHelpText);
  const int textWidth = tui::width(text);
  if (width > 0 && textWidth + 2 * l.padH + 2 > width) l.padH = 1;
  if (width > 0 && textWidth + 2 * l.padH + 2 > width) {
    text = tui::wordWrap(text, static_cast<int>(width) - 2 * l.padH - 2);
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    l.lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const auto n = static_cast<int>(l.lines.size());
  l.visible = n;
  if (height > 0 && n + 2 * l.padV + 2 > height) {
    l.padV = 0;
    // One line goes to the hint that says how to scroll.
    if (n + 2 > height) l.visible = std::max(static_cast<int>(height) - 3, 1);
  }
  return l;
}

}  // namespace

void Model::openHelp() {
  md = modeHelp;
  helpScroll = 0;
}

Cmd Model::handleHelpKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "esc" || k == "enter") {
    md = modeNone;
    return Cmd();
  }
  const HelpLayout l = helpLayout(width, height);
  const int64_t last = static_cast<int64_t>(l.lines.size()) - l.visible;
  if (k == "up" || k == "down" || k == "pgup" || k == "pgdown") {
    const int64_t step = k == "up" || k == "down" ? 1 : l.visible;
    helpScroll += k == "up" || k == "pgup" ? -step : step;
  }
  helpScroll = std::clamp<int64_t>(helpScroll, 0, std::max<int64_t>(last, 0));
  return Cmd();
}

// Where the terminal is too short for the whole text, a window of it with a hint line under
// it; the keys that scroll it do nothing else here.
std::string Model::viewHelpModal() const {
  const HelpLayout l = helpLayout(width, height);
  const auto n = static_cast<int64_t>(l.lines.size());
  const int64_t first = std::clamp<int64_t>(helpScroll, 0, std::max<int64_t>(n - l.visible, 0));
  std::string body;
  for (int64_t i = first; i < first + l.visible; ++i) {
    if (i > first) body += '\n';
    body += l.lines[static_cast<std::size_t>(i)];
  }
  if (l.visible < n) {
    body += "\n" + styleHelp.render(fmt::format("↑/↓, PgUp/PgDn — прокрутка ({}–{} из {})",
                                                first + 1, first + l.visible, n));
  }
  return styleBorder.padding(l.padV, l.padH).render(body);
}

}  // namespace plumo
