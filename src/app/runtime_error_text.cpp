/*
 * Turns a tui::RuntimeError into the line shown to the user. Each failure kind maps to fixed
 * Russian wording, and the error's detail follows after a colon, except for thrown exceptions,
 * whose own text replaces the wording.
 */
#include "app/runtime_error_text.hpp"

#include <string_view>

namespace plumo {

namespace {

// The failure in words; the system's message follows after a colon.
std::string_view failureText(tui::Failure failure) {
  switch (failure) {
    case tui::Failure::eventChannel:
      return "не удалось создать канал событий";
    case tui::Failure::signalChannel:
      return "не удалось создать канал сигналов";
    case tui::Failure::terminalUnavailable:
      return "терминал недоступен";
    case tui::Failure::rawMode:
      return "не удалось перевести терминал в raw-режим";
    case tui::Failure::output:
      return "ошибка вывода на терминал";
    case tui::Failure::inputWait:
      return "ошибка ожидания ввода";
    // A closed terminal and a failed read are reported with the same words.
    case tui::Failure::terminalClosed:
    case tui::Failure::inputRead:
      return "терминал закрыт";
    case tui::Failure::inputEnded:
      return "ввод терминала закончился";
    case tui::Failure::loopThrew:
      return "непредвиденная ошибка";
    case tui::Failure::taskThrew:
      return "непредвиденная ошибка в фоновой задаче";
  }
  // Reached only for a value outside the listed enumerators.
  return "непредвиденная ошибка";
}

bool isException(tui::Failure failure) {
  return failure == tui::Failure::loopThrew || failure == tui::Failure::taskThrew;
}

}  // namespace

std::string runtimeErrorText(const tui::RuntimeError& error) {
  // An exception's own text says more than the generic words.
  if (isException(error.failure) && !error.detail.empty()) return error.detail;
  std::string text(failureText(error.failure));
  // For example, rawMode with detail "x" gives the raw-mode wording followed by ": x"; with an
  // empty detail the wording stands alone.
  if (!error.detail.empty()) text += ": " + error.detail;
  return text;
}

}  // namespace plumo
