#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
};

}  // namespace plumo
