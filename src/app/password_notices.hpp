#pragma once

#include <string>
#include <string_view>

#include "store/error.hpp"

namespace plumo {

// Told when the credential store did not take a password: that it is not kept, and why.
inline std::string passwordNotKeptText(const store::Error& error) {
  return "Пароль не сохранён: " + error.text;
}

// The password prompt's reason for asking when the saved password could not be read.
inline constexpr std::string_view kPasswordUnreadPrompt =
    "Хранилище паролей недоступно — пароль не сохранён.\nВведите его для входа.";

}  // namespace plumo
