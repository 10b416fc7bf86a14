#pragma once

#include <cstdint>
#include <string>

#include "protocol/message.hpp"

// One builder per message the client sends, so that each request's fields are chosen in one
// place. Empty fields are left out on the wire.
namespace plumo {

// Opening a conversation.
protocol::Message loginRequest(std::string login, std::string password);
protocol::Message registerRequest(std::string login, std::string password, std::string displayName,
                                  std::string email);
protocol::Message forgotPasswordRequest(std::string email);
protocol::Message pongReply();
protocol::Message logoutRequest();

// The account.
protocol::Message setDisplayRequest(std::string displayName);
protocol::Message changePasswordRequest(std::string oldPassword, std::string newPassword);

// Rooms.
protocol::Message listRoomsRequest();
protocol::Message listMyRoomsRequest();
protocol::Message createRoomRequest(std::string room, std::string password);
protocol::Message joinRoomRequest(std::string room, std::string password);
protocol::Message renameRoomRequest(std::string room, std::string newName);
protocol::Message setRoomPasswordRequest(std::string room, std::string newPassword);
protocol::Message clearRoomPasswordRequest(std::string room);
protocol::Message deleteRoomRequest(std::string room);

// Chat. A direct message names the room it was written in too.
protocol::Message roomMessageRequest(std::string room, std::string text);
protocol::Message directMessageRequest(std::string room, std::string to, std::string text);
protocol::Message typingNotice(std::string room);
protocol::Message historyRequest(std::string room, int64_t beforeId, int64_t limit);

// Administration of a room, on the member with login `member`.
protocol::Message kickRequest(std::string room, std::string member);
protocol::Message banRequest(std::string room, std::string member);
protocol::Message unbanRequest(std::string room, std::string member);
protocol::Message addModeratorRequest(std::string room, std::string member);
protocol::Message removeModeratorRequest(std::string room, std::string member);
protocol::Message listBansRequest(std::string room);

}  // namespace plumo
