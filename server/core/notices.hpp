#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

// The notices whose wording the client reads: a room name stands between the first two ASCII
// double quotes, which is why room names may not contain one.
namespace plumo::server::notices {

inline std::string roomCreated(std::string_view room) {
  return fmt::format("комната \"{}\" создана", room);
}
inline std::string roomEntered(std::string_view room) {
  return fmt::format("вы вошли в комнату \"{}\"", room);
}
inline std::string alreadyInRoom(std::string_view room) {
  return fmt::format("вы уже в комнате \"{}\"", room);
}
inline std::string roomPasswordSet(std::string_view room) {
  return fmt::format("пароль комнаты \"{}\" обновлён", room);
}
inline std::string roomPasswordCleared(std::string_view room) {
  return fmt::format("пароль комнаты \"{}\" снят", room);
}
inline std::string roomNotFound(std::string_view room) {
  return fmt::format("Комнаты \"{}\" не существует", room);
}
inline std::string notInRoom(std::string_view room) {
  return fmt::format("Вы не участник комнаты \"{}\"", room);
}
inline std::string wrongRoomPassword(std::string_view room) {
  return fmt::format("Неверный пароль комнаты \"{}\"", room);
}

inline constexpr std::string_view kDisplayUpdated = "Отображаемое имя обновлено";
inline constexpr std::string_view kPasswordUpdated = "Пароль обновлён";
inline constexpr std::string_view kLoginTaken = "Этот логин уже занят";
inline constexpr std::string_view kEmailTaken = "Этот email уже привязан к другому аккаунту";

}  // namespace plumo::server::notices
