#include <string_view>

#include "app/model.hpp"
#include "app/theme.hpp"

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

}  // namespace

void Model::openHelp() {
  md = modeHelp;
}

Cmd Model::handleHelpKey(const tui::KeyEvent& key) {
  if (key.name == "esc" || key.name == "enter") md = modeNone;
  return Cmd();
}

std::string Model::viewHelpModal() const {
  return styleBorder.padding(2, 4).render(kHelpText);
}

}  // namespace plumo
