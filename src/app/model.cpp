/*
 * Builds the user interface model. The constructor sets up the message viewport and the chat
 * input, and puts the default server address into the settings form. NewModel then loads the first
 * profile, builds the menu and focuses the input. Init starts the input blink and the spinner and
 * cursor timers. The layout code sizes the message pane and the input from the terminal size. Each
 * schedule helper returns a command that delivers one timer event after its period.
 */
#include "app/model.hpp"

#include <algorithm>

#include "app/theme.hpp"

namespace plumo {

namespace {

// The input is capped at the protocol's message length and kept 3 rows high, with the same styles
// focused and unfocused.
tui::TextArea newMessageInput() {
  tui::TextArea input;
  input.setPlaceholder("Введите сообщение...");
  input.setCharLimit(kMessageLimit);
  input.setHeight(kInputHeight);
  tui::TextAreaStyles styles;
  styles.text = tui::Style().foreground(colLightGrey);
  styles.placeholder = tui::Style().foreground(colDim);
  input.setStyles(styles, styles);
  return input;
}

}  // namespace

Model::Model(Services services)
    : msgViewport(kInitialViewWidth, kInitialViewHeight),
      input(newMessageInput()),
      services_(std::move(services)) {
  fields[fieldServer] = services_.defaultServer;
}

Model NewModel(Services services) {
  Model m(std::move(services));
  m.loadFirstProfile();
  // rebuildMenu chooses its items by hasProfile, so it runs after the profile is loaded.
  m.rebuildMenu();
  m.input.focus();
  return m;
}

Cmd Model::Init() {
  return Cmd::batch({inputBlinkCmd(input.focus()), scheduleSpinnerTick(), scheduleCursorBlink()});
}

void Model::layout() {
  // The pane is 40 columns narrower and 13 rows shorter than the terminal, but at least 20 by 5:
  // width 100 gives a 60-column pane and a 58-column input.
  msgViewport.setWidth(std::max<int64_t>(width - 40, 20));
  msgViewport.setHeight(std::max<int64_t>(height - 13, 5));
  input.setWidth(msgViewport.width() - 2);
  syncViewport();
}

void Model::rebuildMenu() {
  if (hasProfile) {
    menuItems = {"Войти", "Настройки", "Выход"};
  } else {
    menuItems = {"Регистрация", "Настройки", "Выход"};
  }
  // An index past the end of the new list goes back to the first item.
  if (menuIdx >= static_cast<int64_t>(menuItems.size())) menuIdx = 0;
}

// The blinking cursor of one-line fields appears on the account screens and in the room
// dialogs; the menu and the chat screen without a dialog have no such field.
bool Model::drawsFieldCursor() const {
  // The menu has no field cursor, and the chat screen needs one only while a dialog is open.
  if (scr == screenMenu) return false;
  return scr != screenChat || md != modeNone;
}

Cmd Model::scheduleSpinnerTick() const {
  return Cmd::after(kSpinnerPeriod,
                    [](WallClock::time_point at) { return Event(spinnerTickMsg{at}); });
}

Cmd Model::scheduleCursorBlink() const {
  return Cmd::after(kCursorBlinkPeriod,
                    [](WallClock::time_point at) { return Event(cursorBlinkMsg{at}); });
}

Cmd Model::scheduleReconnectTick() const {
  return Cmd::after(kReconnectTick,
                    [](WallClock::time_point at) { return Event(reconnectTickMsg{at}); });
}

Cmd Model::inputBlinkCmd(std::optional<tui::BlinkRequest> request) const {
  // With no blink request there is nothing to schedule, so the command is empty.
  if (!request) return Cmd();
  tui::TextAreaBlink blink = request->event;
  return Cmd::after(request->delay, [blink](WallClock::time_point) { return Event(blink); });
}

}  // namespace plumo
