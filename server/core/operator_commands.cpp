/*
 * Handles an operator's console line "close ROOM" or "open ROOM": it finds the room by name, saves
 * the closed flag, then publishes a closed or opened event on the bus. Each outcome, including a
 * usage hint, is returned as reply text.
 */
#include "core/chat_service.hpp"
#include "core/log.hpp"
#include "text/quote.hpp"
#include "text/trim.hpp"

namespace plumo::server {

using protocol::Message;

std::string ChatService::operatorCommand(std::string_view line) {
  const std::string_view command = text::trimSpace(line);
  const auto blank = command.find(' ');
  const std::string_view verb = command.substr(0, blank);
  const std::string_view name =
      blank == std::string_view::npos ? std::string_view{} : text::trimSpace(command.substr(blank));
  if ((verb != "close" && verb != "open") || name.empty()) {
    return "commands: close ROOM, open ROOM";
  }
  const auto room = store_->roomByName(name);
  if (!room) return fmt::format("no room {}", text::quote(name));
  const bool closing = verb == "close";
  if (!store_->setRoomClosed(room->id, closing)) return "cannot save the change";
  // The event goes out only after the store saved the change.
  bus_->publish(ClusterEvent{
      .kind = closing ? ClusterEvent::Kind::closed : ClusterEvent::Kind::opened, .room = room->id});
  return fmt::format("room {} {}", text::quote(room->name), closing ? "closed" : "opened");
}

}  // namespace plumo::server
