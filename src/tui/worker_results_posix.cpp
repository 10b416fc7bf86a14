#include <fcntl.h>
#include <unistd.h>

#include "tui/worker_results.hpp"

namespace plumo::tui {

LoopWake::LoopWake() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  waitable_ = fds[0];
  notifier_ = fds[1];
}

LoopWake::~LoopWake() {
  if (waitable_ != kNone) ::close(static_cast<int>(waitable_));
  if (notifier_ != kNone) ::close(static_cast<int>(notifier_));
}

void LoopWake::notify() const {
  char byte = 1;
  // A full pipe is already readable: the loop will wake anyway.
  if (::write(static_cast<int>(notifier_), &byte, 1) < 0) return;
}

void LoopWake::drain() const {
  char buffer[256];
  while (::read(static_cast<int>(waitable_), buffer, sizeof buffer) > 0) {
  }
}

}  // namespace plumo::tui
