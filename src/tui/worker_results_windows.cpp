#include <windows.h>

#include "tui/worker_results.hpp"

namespace plumo::tui {

// A manual-reset event: a notify that lands between drain() and the taking of the events
// leaves it set, so the loop wakes once more and finds the event (or nothing) then.
LoopWake::LoopWake() {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return;
  waitable_ = notifier_ = reinterpret_cast<std::intptr_t>(event);
}

LoopWake::~LoopWake() {
  if (waitable_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(waitable_));
}

void LoopWake::notify() const {
  ::SetEvent(reinterpret_cast<HANDLE>(notifier_));
}

void LoopWake::drain() const {
  ::ResetEvent(reinterpret_cast<HANDLE>(waitable_));
}

}  // namespace plumo::tui
