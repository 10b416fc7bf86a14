#pragma once

#include <string>

namespace plumo::store {

// A failed store operation. `text` is Russian and fit to follow "Не удалось сохранить профиль: ".
struct Error {
  std::string text;
};

}  // namespace plumo::store
