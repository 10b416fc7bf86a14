#pragma once

#include <string>

namespace plumo::store {

// A failed store operation. `text` is Russian and fit to follow "Не удалось сохранить профиль: ".
struct Error {
  std::string text;
  // A profile save that wrote the file but whose password the credential store did not take:
  // everything but the password is saved.
  bool passwordOnly = false;
};

}  // namespace plumo::store
