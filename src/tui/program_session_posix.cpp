/*
 * Does the POSIX side of a session: each wait polls the terminal input, the signal descriptor and
 * the loop's wake descriptor together, then turns what arrived into SessionInput. Terminal bytes
 * go through InputDecoder; keys become events except Ctrl+Z, which suspends like SIGTSTP, and
 * terminal replies enable the kitty keyboard or become focus events. Suspending restores the
 * terminal, stops the process and, once it is continued, re-enters the terminal and retakes it.
 * open installs signals before taking the terminal; close undoes both once.
 */
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>

#include "tui/program_session_system_posix.hpp"

namespace plumo::tui {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::string_view kSuspendKey = "ctrl+z";

// nullopt means no deadline, so a missing side yields the other.
std::optional<Clock::time_point> earlier(std::optional<Clock::time_point> a,
                                         std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

ProgramSession::System::System(const ProgramOptions& options)
    : SessionScreen(options.inputFd, options.outputFd, options.altScreen) {}

ProgramSession::System::~System() {
  close();
}

RuntimeResult ProgramSession::System::open() {
  if (auto error = signals_.install()) return error;
  if (auto error = terminal_.enter()) {
    // Signal handlers are not left installed when the terminal cannot be entered.
    signals_.uninstall();
    return error;
  }
  opened();
  return std::nullopt;
}

SessionInput ProgramSession::System::wait(const LoopWake& wake,
                                          std::optional<Clock::time_point> deadline) {
  SessionInput in;
  in.events = takePending();
  int wakeFd = static_cast<int>(wake.waitable());
  // With pending events poll must not block, so they are delivered at once.
  int timeout = in.events.empty() ? pollTimeout(deadline) : 0;
  pollfd fds[] = {
      {terminal_.inputFd(), POLLIN, 0}, {signals_.readFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (::poll(fds, 3, timeout) < 0) {
    // EINTR means a signal cut the wait short; its bytes are still in the signal descriptor for
    // the next wait.
    if (errno != EINTR) in.error = systemError(Failure::inputWait);
    return in;
  }
  // Signals are handled before input, so a resize or resume's events come before keys read in the
  // same wait.
  if (fds[1].revents & POLLIN) {
    for (int sig : signals_.take()) handleSignal(sig, in);
  }
  if (fds[0].revents & POLLNVAL) {
    in.error = RuntimeError{Failure::terminalClosed, ""};
  } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    readInput(in);
  }
  // Runs even without new input, so input the decoder held back is released once its deadline
  // passes.
  expireInput(in);
  return in;
}

void ProgramSession::System::close() {
  // closing() is false after the first close, so the terminal is restored only once.
  if (!closing()) return;
  terminal_.restore();
  signals_.uninstall();
}

void ProgramSession::System::readInput(SessionInput& in) {
  char buffer[kReadChunk];
  // At most one chunk per wait; any further bytes keep the descriptor readable for the next poll.
  ssize_t n = ::read(terminal_.inputFd(), buffer, sizeof buffer);
  if (n > 0) {
    takeInputEvents(
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now()), in);
  } else if (n == 0) {
    // Reading on would return 0 at once, for ever: end rather than spin.
    in.error = RuntimeError{Failure::inputEnded, ""};
  } else if (errno != EINTR && errno != EAGAIN) {
    // EAGAIN means nothing is left on a non-blocking descriptor and is not an error.
    in.error = systemError(Failure::inputRead);
  }
}

void ProgramSession::System::expireInput(SessionInput& in) {
  auto due = decoder_.deadline();
  Clock::time_point now = Clock::now();
  if (due && *due <= now) takeInputEvents(decoder_.expire(now), in);
}

void ProgramSession::System::takeInputEvents(std::vector<InputEvent> events, SessionInput& in) {
  for (auto& event : events) {
    if (auto* key = std::get_if<KeyEvent>(&event)) {
      // Events decoded before Ctrl+Z are already in `in` when the suspend happens; Ctrl+Z itself
      // never reaches the App.
      if (key->name == kSuspendKey) {
        suspend(in);
      } else {
        in.events.emplace_back(std::move(*key));
      }
    } else {
      switch (std::get<TerminalReply>(event).kind) {
        case TerminalReply::Kind::KittyKeyboard:
          // The terminal's reply tells that it supports the kitty keyboard protocol.
          terminal_.enableKittyKeyboard();
          break;
        case TerminalReply::Kind::FocusIn:
          in.events.emplace_back(FocusEvent{true});
          break;
        case TerminalReply::Kind::FocusOut:
          in.events.emplace_back(FocusEvent{false});
          break;
        case TerminalReply::Kind::PrimaryDeviceAttributes:
          break;
      }
    }
  }
}

void ProgramSession::System::handleSignal(int sig, SessionInput& in) {
  if (sig == SIGWINCH) {
    reportSize(in);
  } else if (sig == SIGTSTP) {
    suspend(in);
  } else if (sig == SIGCONT) {
    // The continuation of our own stop was answered when the stop returned.
    if (std::exchange(ownStopContinued_, false)) return;
    // Also after a stop we did not ask for (SIGSTOP): the shell may have reset the modes.
    resume(in);
  }
}

void ProgramSession::System::suspend(SessionInput& in) {
  // Where stopping is not possible, nothing happens and the key is dropped.
  if (!signals_.canStop()) return;
  terminal_.restore();
  // The stop returns once the process is continued; the flag makes handleSignal ignore that
  // SIGCONT when it is read later.
  ownStopContinued_ = signals_.stopProcess();
  resume(in);
}

void ProgramSession::System::resume(SessionInput& in) {
  terminal_.reenter();
  // A failed retake ends the loop through in.error.
  if (auto error = retake(in)) in.error = error;
}

int ProgramSession::System::pollTimeout(std::optional<Clock::time_point> deadline) const {
  auto due = earlier(deadline, decoder_.deadline());
  if (!due) return -1;
  // Rounds up so 0.4 ms left waits 1 ms rather than spinning on 0; a past deadline clamps to 0,
  // and -1 above waits without limit.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace plumo::tui
