#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>

#include "tui/terminal_restore.hpp"
#include "tui/terminal_signals.hpp"

namespace plumo::tui {

namespace {

constexpr std::array kForwarded{SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array kFatal{SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGSEGV,
                            SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

std::atomic<int> pipeWriteFd{-1};
std::atomic<unsigned> continuations{0};
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> handled{};
std::terminate_handler previousTerminate = nullptr;

void forwardToLoop(int sig) {
  int savedErrno = errno;
  if (sig == SIGCONT) continuations.fetch_add(1);
  auto byte = static_cast<unsigned char>(sig);
  int fd = pipeWriteFd.load();
  // A full pipe already holds a wake-up, so a lost byte costs nothing but this signal's
  // number; the loop re-checks the window size and the terminal on any of them.
  if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    // Nothing to do in a handler; see above.
  }
  errno = savedErrno;
}

void restoreThenDie(int sig) {
  restore::run();
  // The signal stays blocked until this handler returns; it is then delivered again to the
  // previous disposition (a re-executed fault raises it anew just the same).
  ::sigaction(sig, &previous[static_cast<std::size_t>(sig)], nullptr);
  ::raise(sig);
}

void restoreThenTerminate() {
  restore::run();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

bool isIgnored(int sig) {
  struct sigaction current {};
  ::sigaction(sig, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void installHandler(int sig, void (*handler)(int)) {
  auto index = static_cast<std::size_t>(sig);
  if (isIgnored(sig)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  handled[index] = ::sigaction(sig, &action, &previous[index]) == 0;
}

void restoreHandler(int sig) {
  auto index = static_cast<std::size_t>(sig);
  if (!handled[index]) return;
  ::sigaction(sig, &previous[index], nullptr);
  handled[index] = false;
}

}  // namespace

TerminalSignals::~TerminalSignals() {
  uninstall();
}

RuntimeResult TerminalSignals::install() {
  if (installed_) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return systemError(Failure::signalChannel);
  readFd_ = fds[0];
  writeFd_ = fds[1];
  pipeWriteFd.store(writeFd_);
  for (int sig : kForwarded) installHandler(sig, forwardToLoop);
  for (int sig : kFatal) installHandler(sig, restoreThenDie);
  previousTerminate = std::set_terminate(restoreThenTerminate);
  installed_ = true;
  return std::nullopt;
}

void TerminalSignals::uninstall() {
  if (!installed_) return;
  installed_ = false;
  std::set_terminate(previousTerminate);
  for (int sig : kFatal) restoreHandler(sig);
  for (int sig : kForwarded) restoreHandler(sig);
  pipeWriteFd.store(-1);
  ::close(writeFd_);
  ::close(readFd_);
  readFd_ = writeFd_ = -1;
}

std::vector<int> TerminalSignals::take() {
  std::vector<int> signals;
  unsigned char buffer[64];
  ssize_t n;
  while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) signals.push_back(buffer[i]);
  }
  return signals;
}

bool TerminalSignals::canStop() const {
  return installed_ && handled[SIGTSTP];
}

bool TerminalSignals::stopProcess() {
  if (!canStop()) return false;
  const unsigned before = continuations.load();
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  // The continuation's handler ran before raise() returned.
  return continuations.load() != before;
}

}  // namespace plumo::tui
