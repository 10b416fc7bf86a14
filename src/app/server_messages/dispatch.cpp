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
    onRoomSystemNotice(msg);
  } else if (type == "rooms") {
    onRooms(msg);
  } else if (type == "members") {
    onMembers(msg);
  } else if (type == "room_msg") {
    onRoomMsg(msg);
  } else if (type == "direct_msg") {
    onDirectMsg(msg);
  } else if (type == "history") {
    onHistory(msg);
  } else if (type == "history_before") {
    mergeOlderHistory(msg);
  } else if (type == "typing") {
    onTyping(msg);
  } else if (type == "kicked") {
    onKicked(msg);
  } else if (type == "admin_bans") {
    onAdminBans(msg);
  } else if (type == "room_closed" || type == "room_opened") {
    onRoomClosed(msg, type == "room_closed");
  } else if (type == "room_deleted") {
    onRoomDeleted(msg);
  } else if (type == "room_renamed") {
    onRoomRenamed(msg);
  }
  return Cmd();
}

}  // namespace plumo
