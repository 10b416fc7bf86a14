#pragma once

#include <string>

#include "protocol/message.hpp"

namespace plumo {

// The "login" request every way of logging in sends: the form, a re-login after a taken
// registration, the password change and the reconnection.
inline protocol::Message loginRequest(std::string login, std::string password) {
  protocol::Message msg;
  msg.Type = "login";
  msg.Login = std::move(login);
  msg.Password = std::move(password);
  return msg;
}

}  // namespace plumo
