/*
 * Routes each event the TUI delivers to the model: std::visit over the Event variant picks a
 * handler by type, and each handler returns the command to run next. viewChanged_ is set before
 * dispatch, and the blink and tick handlers may clear it again when nothing they change is on
 * screen. Keys and views first go through the window-size check, then keys go to an open dialog,
 * and otherwise both go by the current screen.
 */
#include <algorithm>

#include "app/model.hpp"
#include "platform/log.hpp"
#include "text/quote.hpp"

namespace plumo {

namespace {

// Merges several lambdas into one callable set for std::visit; the deduction guide below lets it
// be built from lambdas without naming their types.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

Cmd Model::Update(Event event) {
  viewChanged_ = true;
  Cmd cmd = std::visit(Overloaded{
                           [&](const tui::WindowSizeEvent& size) {
                             width = size.width;
                             height = size.height;
                             layout();
                             return Cmd();
                           },
                           [&](const serverMsg& msg) { return onServerMessage(msg); },
                           [&](const cursorBlinkMsg&) {
                             cursorVisible = !cursorVisible;
                             // The blink always flips and re-arms its timer, but asks for a redraw
                             // only when a field cursor is drawn.
                             viewChanged_ = drawsFieldCursor();
                             return scheduleCursorBlink();
                           },
                           [&](const reconnectTickMsg&) { return onReconnectTick(); },
                           [&](const tui::KeyEvent& key) { return handleKey(key); },
                           [&](const spinnerTickMsg&) {
                             // The spinner is drawn only beside someone typing.
                             viewChanged_ = !typingUsers.empty();
                             // The frame wraps at kTypingSpinnerFrames, and each tick also drops
                             // stale typing entries before re-arming itself.
                             spinnerFrame = (spinnerFrame + 1) % kTypingSpinnerFrames;
                             expireTypingUsers(services_.now());
                             return scheduleSpinnerTick();
                           },
                           [&](const tui::TextAreaBlink& blink) { return onInputBlink(blink); },
                           [&](const recoveryAnswerMsg& answer) {
                             onRecoveryAnswer(answer);
                             return Cmd();
                           },
                           [&](const tui::FocusEvent& focusEvent) {
                             onTerminalFocus(focusEvent.focused);
                             return Cmd();
                           },
                       },
                       event);
  // Back at the bottom, by whatever key or event, the count of new entries starts again.
  if (msgViewport.atBottom()) unseenBelow = 0;
  return cmd;
}

void Model::expireTypingUsers(WallClock::time_point now) {
  // Strictly older than kTypingExpiry: an entry exactly at the limit stays until the next tick.
  std::erase_if(typingUsers, [&](const auto& entry) { return now - entry.second > kTypingExpiry; });
}

Cmd Model::onInputBlink(const tui::TextAreaBlink& blink) {
  // Blinks outside the chat's input (another screen, an open dialog, or focus elsewhere) change
  // nothing and need no redraw.
  if (scr != screenChat || md != modeNone || focus != focusInput) {
    viewChanged_ = false;
    return Cmd();
  }
  return inputBlinkCmd(input.blinkTick(blink));
}

Cmd Model::handleKey(const tui::KeyEvent& key) {
  // Keys typed while the screen cannot be seen are dropped, so that nothing is sent or
  // changed blind; quitting from the menu still works.
  if (windowTooSmall()) {
    return scr == screenMenu && key.name == "ctrl+c" ? handleMenuKey(key) : Cmd();
  }
  // An open dialog takes every key before the screen does; its handler is a member-function
  // pointer called on this model.
  if (const std::optional<DialogHandlers> dialog = dialogHandlers(md)) {
    return (this->*dialog->handleKey)(key);
  }
  switch (scr) {
    case screenMenu:
      return handleMenuKey(key);
    case screenChat:
      return handleChatKey(key);
    case screenSettings:
      return handleSettingsKey(key);
    case screenAskPassword:
      return handleAskPassKey(key);
    case screenForgotPassword:
      return handleForgotPasswordKey(key);
    // An unknown screen takes no key and, in View, draws an empty string.
    default:
      return Cmd();
  }
}

std::string Model::View() {
  if (windowTooSmall()) return viewSizeNotice();
  switch (scr) {
    case screenMenu:
      return viewMenu();
    case screenChat:
      return viewChat();
    case screenSettings:
      return viewSettings();
    case screenAskPassword:
      return viewAskPassword();
    case screenForgotPassword:
      return viewForgotPassword();
    default:
      return "";
  }
}

}  // namespace plumo
