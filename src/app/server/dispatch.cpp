#include "app/model.hpp"
#include "platform/log.hpp"
#include "text/quote.hpp"

namespace plumo {

// Every received message changes the model here, by its type; unknown types change nothing.
Cmd Model::handleServer(const protocol::Message& msg) {
  const std::string& type = msg.Type;
  if (type == "ping") {
    handlePing();
  } else if (type == "error") {
    handleError(msg);
  } else if (type == "login_ok" || type == "register_ok") {
    return handleLoginOk(msg);
  } else if (type == "login_fail") {
    handleLoginFail(msg);
  } else if (type == "register_fail") {
    handleRegisterFail(msg);
  } else if (type == "disconnected") {
    handleDisconnected();
  } else if (type == "system") {
    logf("[client] system: {}", text::quote(msg.Text));
    appendSystemLine(msg.Text);
    handleAccountNotices(msg.Text);
  }
  return Cmd();
}

}  // namespace plumo
