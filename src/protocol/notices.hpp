#pragma once

#include <string>
#include <string_view>

// The texts whose wording carries meaning. plumo-server writes them with the builders; the client
// recognises them with the matchers beside each builder. A matcher looks for substrings, so it
// also understands a server that words the notice around the same phrase. A room name stands
// between the first two ASCII double quotes, which is why room names may not contain one.
namespace plumo::protocol::notices {

// "system" notices. Their matchers are case-sensitive.

std::string roomCreated(std::string_view room);
bool isRoomCreated(std::string_view text);

// Both the first entry and a repeated join count as having entered.
std::string roomEntered(std::string_view room);
std::string alreadyInRoom(std::string_view room);
bool isRoomEntered(std::string_view text);

std::string roomPasswordSet(std::string_view room);
bool isRoomPasswordSet(std::string_view text);

std::string roomPasswordCleared(std::string_view room);
bool isRoomPasswordCleared(std::string_view text);

inline constexpr std::string_view kDisplayUpdated = "Отображаемое имя обновлено";
bool isDisplayUpdated(std::string_view text);

// Capitalised, which keeps it apart from a room's password notice.
inline constexpr std::string_view kPasswordUpdated = "Пароль обновлён";
bool isPasswordUpdated(std::string_view text);

// Refusals. Their matchers ignore letter case; the client falls back on them only where a
// refusal carries no code it knows.

std::string roomNotFound(std::string_view room);
bool isRoomNotFound(std::string_view text);

std::string notInRoom(std::string_view room);
bool isNotInRoom(std::string_view text);

std::string wrongRoomPassword(std::string_view room);
bool isWrongRoomPassword(std::string_view text);

// A registration refused because the account exists already.
inline constexpr std::string_view kLoginTaken = "Этот логин уже занят";
inline constexpr std::string_view kEmailTaken = "Этот email уже привязан к другому аккаунту";
bool isAccountTaken(std::string_view text);

}  // namespace plumo::protocol::notices
