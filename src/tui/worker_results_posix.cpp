#include <fcntl.h>
#include <unistd.h>

#include "tui/worker_results.hpp"

namespace plumo::tui {

WakePipe::WakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

WakePipe::~WakePipe() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void WakePipe::notify() const {
  char byte = 1;
  // A full pipe is already readable: the loop will wake anyway.
  if (::write(writeFd_, &byte, 1) < 0) return;
}

void WakePipe::drain() const {
  char buffer[256];
  while (::read(readFd_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace plumo::tui
