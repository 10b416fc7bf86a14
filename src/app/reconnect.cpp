#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"

namespace plumo {

namespace {

constexpr int64_t kReconnectCountdown = 10;

}  // namespace

// One tick a second while the reconnection runs; a tick that arrives after it was stopped
// (the user left the chat, or an attempt got through) arms no further tick.
Cmd Model::onReconnectTick() {
  if (!reconnecting) return Cmd();
  --reconnectSec;
  if (reconnectSec > 0) {
    updateReconnectLine();
    return scheduleReconnectTick();
  }
  reconnectSec = kReconnectCountdown;
  updateReconnectLine();
  return tryReconnect();
}

// One countdown line per loss: it is appended once and then rewritten in place, unless the
// list was cut since and the remembered position no longer exists.
void Model::updateReconnectLine() {
  std::string line =
      styleSystem.render(fmt::format("Попытка соединения через {} сек...", reconnectSec));
  if (reconnectMsgIdx < 1 || reconnectMsgIdx > static_cast<int64_t>(messages.size())) {
    addLine(std::move(line), 0);
    reconnectMsgIdx = static_cast<int64_t>(messages.size());
    return;
  }
  replaceLine(static_cast<std::size_t>(reconnectMsgIdx - 1), std::move(line));
}

// The dial runs on the loop's own task: to a closed port it fails at once, and a slow one is
// bounded by the dial's limit. Failures stay silent and the countdown starts again.
Cmd Model::tryReconnect() {
  if (login.empty() || reconnectPass.empty() || server.empty()) {
    reconnecting = false;
    addLine(styleError.render("Не могу переподключиться — нет данных для входа."), 0);
    return Cmd();
  }
  DialResult dialed = services_.dial(server);
  if (dialed.error) return scheduleReconnectTick();

  conn = std::move(dialed.conn);
  leaving = false;
  sendIgnoringFailure(conn, loginRequest(login, reconnectPass));
  reloginAfterLoss = true;
  reconnecting = false;
  reconnectMsgIdx = 0;
  reconnectSec = 0;
  addLine(styleSystem.render("[+] Соединение восстановлено."), 0);
  return waitForServer(conn);
}

}  // namespace plumo
