/*
 * Holds the restore recipe in static storage that a signal handler can read without locks or
 * allocation. arm fills the slot that is not published and then switches current to it. run claims
 * the armed flag by exchange, so of racing callers only the first writes.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tui/terminal_restore.hpp"

namespace plumo::tui::restore {

namespace {

struct Slot {
  int inputFd = -1;
  int outputFd = -1;
  termios saved{};
  char sequence[kMaxSequence] = {};
  std::size_t length = 0;
};

// Two slots so that arm() never writes the one a handler may be reading.
Slot slots[2];
std::atomic<int> current{0};
std::atomic<bool> armed{false};

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void arm(int inputFd, int outputFd, const termios& saved, std::string_view sequence) {
  int next = 1 - current.load();
  Slot& slot = slots[next];
  slot.inputFd = inputFd;
  slot.outputFd = outputFd;
  slot.saved = saved;
  slot.length = std::min(sequence.size(), kMaxSequence);
  std::memcpy(slot.sequence, sequence.data(), slot.length);
  current.store(next);
  armed.store(true);
}

void run() {
  // One-shot: the exchange clears the flag, and any later or concurrent caller returns at once.
  if (!armed.exchange(false)) return;
  // Preserved because code interrupted by the handler may be about to read errno.
  int savedErrno = errno;
  const Slot& slot = slots[current.load()];
  writeAll(slot.outputFd, slot.sequence, slot.length);
  ::tcsetattr(slot.inputFd, TCSANOW, &slot.saved);
  errno = savedErrno;
}

void disarm() {
  armed.store(false);
}

}  // namespace plumo::tui::restore
