#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace plumo::store {

// Calls `onExpiry` from its own thread when it is still alive after `limit`; destroying it
// first stops the wait. Guards one blocking call at a time.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  bool expired() const { return expired_; }

 private:
  std::atomic<bool> expired_{false};
  std::jthread thread_;  // last: starts once the flag exists, joins before it goes
};

}  // namespace plumo::store
