#include <utility>

#include "app/chat/mention.hpp"
#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "text/case.hpp"
#include "text/utf8.hpp"
#include "tui/terminal_alerts.hpp"

namespace plumo {

namespace {

// A notification carries the start of the text, as much as a desktop shows at a glance.
constexpr std::size_t kNotificationChars = 100;

}  // namespace

std::string Model::Title() const {
  std::string title = currentRoom.empty() ? "plumo" : "plumo — " + currentRoom;
  if (unreadAlerts > 0) title = "(" + std::to_string(unreadAlerts) + ") " + title;
  return title;
}

// Coming back to the window is reading what was notified.
void Model::onTerminalFocus(bool focused) {
  terminalFocused = focused;
  if (focused) unreadAlerts = 0;
}

void Model::alertIfForMe(const protocol::Message& msg, bool direct) {
  if (text::equalFold(msg.From, login)) return;
  if (!direct && !mentions(msg.Text, login) && !mentions(msg.Text, display)) return;
  alerts_.push_back(Cmd::bell());
  if (terminalFocused) return;
  ++unreadAlerts;
  const std::string& sender = msg.Display.empty() ? msg.From : msg.Display;
  const std::string body = tui::cleanAlertText(revertEmoji(msg.Text));
  alerts_.push_back(
      Cmd::notify(sender, std::string(text::firstCodePoints(body, kNotificationChars))));
}

Cmd Model::takeAlerts() {
  return Cmd::batch(std::exchange(alerts_, {}));
}

}  // namespace plumo
