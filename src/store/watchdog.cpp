/*
 * Runs a timer on a jthread: it sleeps until the limit passes or the destructor requests a stop,
 * and it sets the expired flag and calls the callback only when no stop came.
 */
#include "store/watchdog.hpp"

#include <condition_variable>
#include <mutex>

namespace plumo::store {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry)
    : thread_([this, limit, onExpiry = std::move(onExpiry)](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wakeUp;
        std::unique_lock lock(m);
        // The predicate never holds, so the wait ends only on timeout or stop request; the local
        // mutex exists just for the wait.
        wakeUp.wait_for(lock, stop, limit, [] { return false; });
        if (stop.stop_requested()) return;
        expired_ = true;
        onExpiry();
      }) {}

}  // namespace plumo::store
