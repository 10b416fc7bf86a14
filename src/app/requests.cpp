/*
 * Builds each outgoing protocol::Message by setting Type and only the fields that request needs,
 * leaving the rest default. Three private helpers layer the common parts: typed sets the type,
 * aboutRoom adds the room and onMember adds the target member in To.
 */
#include "app/requests.hpp"

#include <utility>

namespace plumo {

namespace {

// Starts every request: a default Message with only Type set.
protocol::Message typed(std::string type) {
  protocol::Message msg;
  msg.Type = std::move(type);
  return msg;
}

protocol::Message aboutRoom(std::string type, std::string room) {
  protocol::Message msg = typed(std::move(type));
  msg.Room = std::move(room);
  return msg;
}

// The admin requests put the member's login in To, the same field a direct message uses for its
// recipient.
protocol::Message onMember(std::string type, std::string room, std::string member) {
  protocol::Message msg = aboutRoom(std::move(type), std::move(room));
  msg.To = std::move(member);
  return msg;
}

}  // namespace

protocol::Message loginRequest(std::string login, std::string password) {
  protocol::Message msg = typed("login");
  msg.Login = std::move(login);
  msg.Password = std::move(password);
  return msg;
}

// Registration goes out as type "auth", carrying the display name and email beside the
// credentials.
protocol::Message registerRequest(std::string login, std::string password, std::string displayName,
                                  std::string email) {
  protocol::Message msg = typed("auth");
  msg.Login = std::move(login);
  msg.Password = std::move(password);
  msg.DisplayName = std::move(displayName);
  msg.Email = std::move(email);
  return msg;
}

protocol::Message forgotPasswordRequest(std::string email) {
  protocol::Message msg = typed("forgot_password");
  msg.Email = std::move(email);
  return msg;
}

// A pong carries only its type.
protocol::Message pongReply() {
  return typed("pong");
}

// Logout, like the list requests, is a bare typed message.
protocol::Message logoutRequest() {
  return typed("logout");
}

protocol::Message setDisplayRequest(std::string displayName) {
  protocol::Message msg = typed("set_display");
  msg.DisplayName = std::move(displayName);
  return msg;
}

// The current password travels in Password, the same field a login uses, and the new one in
// NewPassword.
protocol::Message changePasswordRequest(std::string oldPassword, std::string newPassword) {
  protocol::Message msg = typed("change_password");
  msg.Password = std::move(oldPassword);
  msg.NewPassword = std::move(newPassword);
  return msg;
}

protocol::Message listRoomsRequest() {
  return typed("list_rooms");
}

protocol::Message listMyRoomsRequest() {
  return typed("list_my_rooms");
}

// Creating and joining a room take the room password in the same Password field a login uses.
protocol::Message createRoomRequest(std::string room, std::string password) {
  protocol::Message msg = aboutRoom("create_room", std::move(room));
  msg.Password = std::move(password);
  return msg;
}

protocol::Message joinRoomRequest(std::string room, std::string password) {
  protocol::Message msg = aboutRoom("join_room", std::move(room));
  msg.Password = std::move(password);
  return msg;
}

// Renaming, setting a room password and clearing it all share type "edit_room"; only the field
// that is set tells them apart: NewName, NewPassword or ClearPassword.
protocol::Message renameRoomRequest(std::string room, std::string newName) {
  protocol::Message msg = aboutRoom("edit_room", std::move(room));
  msg.NewName = std::move(newName);
  return msg;
}

protocol::Message setRoomPasswordRequest(std::string room, std::string newPassword) {
  protocol::Message msg = aboutRoom("edit_room", std::move(room));
  msg.NewPassword = std::move(newPassword);
  return msg;
}

protocol::Message clearRoomPasswordRequest(std::string room) {
  protocol::Message msg = aboutRoom("edit_room", std::move(room));
  msg.ClearPassword = true;
  return msg;
}

protocol::Message deleteRoomRequest(std::string room) {
  return aboutRoom("delete_room", std::move(room));
}

// A room message differs from a typing notice only in its type and Text.
protocol::Message roomMessageRequest(std::string room, std::string text) {
  protocol::Message msg = aboutRoom("room_msg", std::move(room));
  msg.Text = std::move(text);
  return msg;
}

protocol::Message directMessageRequest(std::string room, std::string to, std::string text) {
  protocol::Message msg = aboutRoom("direct_msg", std::move(room));
  msg.To = std::move(to);
  msg.Text = std::move(text);
  return msg;
}

protocol::Message typingNotice(std::string room) {
  return aboutRoom("typing", std::move(room));
}

// No range is enforced here: BeforeID and Limit are copied into the message exactly as passed.
protocol::Message historyRequest(std::string room, int64_t beforeId, int64_t limit) {
  protocol::Message msg = aboutRoom("history_request", std::move(room));
  msg.BeforeID = beforeId;
  msg.Limit = limit;
  return msg;
}

protocol::Message kickRequest(std::string room, std::string member) {
  return onMember("admin_kick", std::move(room), std::move(member));
}

protocol::Message banRequest(std::string room, std::string member) {
  return onMember("admin_ban", std::move(room), std::move(member));
}

protocol::Message unbanRequest(std::string room, std::string member) {
  return onMember("admin_unban", std::move(room), std::move(member));
}

protocol::Message addModeratorRequest(std::string room, std::string member) {
  return onMember("admin_add_mod", std::move(room), std::move(member));
}

protocol::Message removeModeratorRequest(std::string room, std::string member) {
  return onMember("admin_remove_mod", std::move(room), std::move(member));
}

// Listing bans names only the room, so it uses aboutRoom rather than onMember.
protocol::Message listBansRequest(std::string room) {
  return aboutRoom("admin_list_bans", std::move(room));
}

}  // namespace plumo
