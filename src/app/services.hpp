#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/build_settings.hpp"
#include "app/connection.hpp"

namespace plumo {

namespace platform {
class Clipboard;
}
namespace store {
class ProfileStore;
}

// Everything the model reaches outside the process, so that tests can replace it.
struct Services {
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<store::ProfileStore> profiles;
  // The address a new or reset form starts with: the build's default, or the one given on
  // the command line.
  std::string defaultServer = defaultServerAddress();
  Dialer dial = [](std::string_view) {
    return DialResult{nullptr, std::string("соединение с сервером не настроено")};
  };
};

}  // namespace plumo
