#include <string_view>
#include <unordered_map>

#include "app/model.hpp"
#include "platform/log.hpp"
#include "text/quote.hpp"

namespace plumo {

// Every received message changes the model here, through the handler of its type; unknown types
// change nothing.
Cmd Model::handleServer(const protocol::Message& msg) {
  // The login answer is the one message whose handling goes on in a command.
  if (msg.Type == "login_ok" || msg.Type == "register_ok") return handleLoginOk(msg);
  using Handler = void (*)(Model&, const protocol::Message&);
  using protocol::Message;
  static const std::unordered_map<std::string_view, Handler> handlers{
      {"ping", [](Model& m, const Message&) { m.handlePing(); }},
      {"error", [](Model& m, const Message& msg) { m.handleError(msg); }},
      {"login_fail", [](Model& m, const Message& msg) { m.handleLoginFail(msg); }},
      {"register_fail", [](Model& m, const Message& msg) { m.handleRegisterFail(msg); }},
      {"disconnected", [](Model& m, const Message&) { m.handleDisconnected(); }},
      {"system",
       [](Model& m, const Message& msg) {
         logf("[client] system: {}", text::quote(msg.Text));
         // Entering a room starts its list afresh: a room without history would otherwise
         // show the lines of the room before under its title.
         if (msg.Text.find("вы вошли в комнату") != std::string::npos) m.clearMessages();
         m.appendSystemLine(msg.Text);
         m.handleAccountNotices(msg.Text);
         m.onRoomSystemNotice(msg);
       }},
      {"rooms", [](Model& m, const Message& msg) { m.onRooms(msg); }},
      {"members", [](Model& m, const Message& msg) { m.onMembers(msg); }},
      {"room_msg", [](Model& m, const Message& msg) { m.onRoomMsg(msg); }},
      {"direct_msg", [](Model& m, const Message& msg) { m.onDirectMsg(msg); }},
      {"history", [](Model& m, const Message& msg) { m.onHistory(msg); }},
      {"history_before", [](Model& m, const Message& msg) { m.mergeOlderHistory(msg); }},
      {"typing", [](Model& m, const Message& msg) { m.onTyping(msg); }},
      {"kicked", [](Model& m, const Message& msg) { m.onKicked(msg); }},
      {"admin_bans", [](Model& m, const Message& msg) { m.onAdminBans(msg); }},
      {"room_closed", [](Model& m, const Message& msg) { m.onRoomClosed(msg, true); }},
      {"room_opened", [](Model& m, const Message& msg) { m.onRoomClosed(msg, false); }},
      {"room_deleted", [](Model& m, const Message& msg) { m.onRoomDeleted(msg); }},
      {"room_renamed", [](Model& m, const Message& msg) { m.onRoomRenamed(msg); }},
  };
  if (const auto handler = handlers.find(msg.Type); handler != handlers.end()) {
    handler->second(*this, msg);
  }
  return Cmd();
}

}  // namespace plumo
