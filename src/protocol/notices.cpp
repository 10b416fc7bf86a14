/*
 * Builds the notices whose wording carries meaning, each room name set between double quotes, and
 * recognises them by looking for fixed phrases. The system-notice matchers compare text as
 * written. The refusal matchers first lower-case the text with text::toLower, then look for
 * lower-case phrases.
 */
#include "protocol/notices.hpp"

#include <fmt/format.h>

#include "text/case.hpp"

namespace plumo::protocol::notices {

namespace {

bool contains(std::string_view text, std::string_view phrase) {
  return text.find(phrase) != std::string_view::npos;
}

// Only `text` is lowered, so `lowerPhrase` must already be in lower case.
bool containsIgnoringCase(std::string_view text, std::string_view lowerPhrase) {
  return contains(text::toLower(text), lowerPhrase);
}

}  // namespace

std::string roomCreated(std::string_view room) {
  return fmt::format("комната \"{}\" создана", room);
}
// Both words may stand anywhere, so the room name between them does not matter.
bool isRoomCreated(std::string_view text) {
  return contains(text, "комната") && contains(text, "создана");
}

std::string roomEntered(std::string_view room) {
  return fmt::format("вы вошли в комнату \"{}\"", room);
}
std::string alreadyInRoom(std::string_view room) {
  return fmt::format("вы уже в комнате \"{}\"", room);
}
// Accepts the text of either builder, roomEntered or alreadyInRoom.
bool isRoomEntered(std::string_view text) {
  return contains(text, "вы вошли в комнату") || contains(text, "вы уже в комнате");
}

std::string roomPasswordSet(std::string_view room) {
  return fmt::format("пароль комнаты \"{}\" обновлён", room);
}
// "пароль комнаты" is lower case, so the capitalised account notice kPasswordUpdated never matches
// here.
bool isRoomPasswordSet(std::string_view text) {
  return contains(text, "пароль комнаты") && contains(text, "обновлён");
}

std::string roomPasswordCleared(std::string_view room) {
  return fmt::format("пароль комнаты \"{}\" снят", room);
}
bool isRoomPasswordCleared(std::string_view text) {
  return contains(text, "пароль комнаты") && contains(text, "снят");
}

bool isDisplayUpdated(std::string_view text) {
  return contains(text, kDisplayUpdated);
}

bool isPasswordUpdated(std::string_view text) {
  return contains(text, kPasswordUpdated);
}

std::string roomNotFound(std::string_view room) {
  return fmt::format("Комнаты \"{}\" не существует", room);
}
bool isRoomNotFound(std::string_view text) {
  return containsIgnoringCase(text, "комнаты не существует");
}

std::string notInRoom(std::string_view room) {
  return fmt::format("Вы не участник комнаты \"{}\"", room);
}
// After lowering, "Вы не участник" from notInRoom contains the phrase.
bool isNotInRoom(std::string_view text) {
  return containsIgnoringCase(text, "не участник");
}

std::string wrongRoomPassword(std::string_view room) {
  return fmt::format("Неверный пароль комнаты \"{}\"", room);
}
bool isWrongRoomPassword(std::string_view text) {
  return containsIgnoringCase(text, "неверный пароль");
}

// Lowers once and checks the phrases found in kLoginTaken and kEmailTaken.
bool isAccountTaken(std::string_view text) {
  const std::string lower = text::toLower(text);
  return contains(lower, "логин уже занят") || contains(lower, "email уже привязан");
}

}  // namespace plumo::protocol::notices
