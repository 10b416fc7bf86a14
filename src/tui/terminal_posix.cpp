/*
 * Takes the terminal in and out of raw mode and the program's screen modes. At every change it
 * re-arms terminal_restore with the current exit sequence, so a signal handler can give the
 * terminal back at any moment. enter, enableKittyKeyboard, restore and reenter all keep that armed
 * recipe in step with what was actually set.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "tui/terminal.hpp"
#include "tui/terminal_restore.hpp"
#include "tui/terminal_sequences.hpp"

namespace plumo::tui {

namespace {

using namespace sequences;

// The kitty query is followed by a device-attributes query that every terminal answers, so
// the decoder knows when no kitty answer is coming.
constexpr std::string_view kKittyQuery = "\x1b[?u\x1b[c";
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";

// Returned when neither descriptor reports a size, or when the reported size has a zero column or
// row count.
constexpr WindowSizeEvent kFallbackSize{80, 24};

}  // namespace

Terminal::Terminal(int inputFd, int outputFd, bool altScreen)
    : inputFd_(inputFd), outputFd_(outputFd), altScreen_(altScreen) {}

Terminal::~Terminal() {
  restore();
}

RuntimeResult Terminal::enter() {
  if (::tcgetattr(inputFd_, &saved_) != 0) return systemError(Failure::terminalUnavailable);
  kitty_ = false;
  // Armed before raw mode is set, so a signal arriving in between still puts back the modes saved
  // above; kitty_ was cleared first so no pop is armed.
  armRestore();
  if (!setRawMode()) {
    // Raw mode was not set, so nothing needs undoing; disarming keeps a later signal from writing
    // exit sequences for modes never entered.
    restore::disarm();
    return systemError(Failure::rawMode);
  }
  // Set before the write so that the restore() below actually runs the armed recipe if the write
  // fails.
  entered_ = true;
  std::string setup = enterScreen(altScreen_);
  setup += kKittyQuery;
  if (auto error = write(setup)) {
    restore();
    return error;
  }
  return std::nullopt;
}

void Terminal::enableKittyKeyboard() {
  if (!entered_ || kitty_) return;
  kitty_ = true;
  armRestore();
  write(kKittyPush);
}

void Terminal::restore() {
  if (!entered_) return;
  entered_ = false;
  restore::run();
}

void Terminal::reenter() {
  std::string setup = enterScreen(altScreen_);
  // entered_ is false only after restore(), whose armed sequence popped the kitty flags, so they
  // are pushed again; a reenter without a restore leaves them alone.
  if (!entered_ && kitty_) setup += kKittyPush;
  entered_ = true;
  armRestore();
  setRawMode();
  write(setup);
}

WindowSizeEvent Terminal::size() const {
  winsize ws{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &ws) != 0 && ::ioctl(inputFd_, TIOCGWINSZ, &ws) != 0)
    return kFallbackSize;
  if (ws.ws_col == 0 || ws.ws_row == 0) return kFallbackSize;
  return {ws.ws_col, ws.ws_row};
}

RuntimeResult Terminal::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{outputFd_, POLLOUT, 0};
      ::poll(&out, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      return systemError(Failure::output);
    }
  }
  return std::nullopt;
}

bool Terminal::setRawMode() const {
  termios raw = saved_;
  ::cfmakeraw(&raw);
  // A read blocks until at least one byte is there, with no inter-byte timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return ::tcsetattr(inputFd_, TCSANOW, &raw) == 0;
}

void Terminal::armRestore() const {
  // The kitty pop goes in leaveScreen's own-modes slot, which comes before the alternate screen is
  // left.
  restore::arm(inputFd_, outputFd_, saved_, leaveScreen(altScreen_, kitty_ ? kKittyPop : ""));
}

}  // namespace plumo::tui
