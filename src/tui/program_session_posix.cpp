#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <utility>

#include "tui/input_decoder.hpp"
#include "tui/program_session.hpp"
#include "tui/renderer.hpp"
#include "tui/terminal.hpp"
#include "tui/terminal_alerts.hpp"
#include "tui/terminal_signals.hpp"

namespace plumo::tui {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::string_view kSuspendKey = "ctrl+z";

std::optional<Clock::time_point> earlier(std::optional<Clock::time_point> a,
                                         std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

class ProgramSession::System {
 public:
  explicit System(const ProgramOptions& options);
  ~System();

  RuntimeResult open();
  SessionInput wait(int wakeFd, std::optional<Clock::time_point> deadline);
  RuntimeResult draw(std::string_view view);
  void setTitle(std::string_view title);
  void ring();
  void notify(std::string_view title, std::string_view body);
  void close();

 private:
  void readInput(SessionInput& in);
  void expireInput(SessionInput& in);
  void takeInputEvents(std::vector<InputEvent> events, SessionInput& in);
  void handleSignal(int sig, SessionInput& in);
  void suspend(SessionInput& in);
  void resume(SessionInput& in);
  // Reports the size when it changed (true) and has the next frame drawn from scratch.
  bool checkSize(SessionInput& in);
  // Reports the size whether or not it changed.
  void reportSize(SessionInput& in);
  int pollTimeout(std::optional<Clock::time_point> deadline) const;

  Terminal terminal_;
  TerminalSignals signals_;
  Renderer renderer_;
  InputDecoder decoder_;
  WindowSizeEvent size_;
  std::string title_;
  std::vector<TerminalEvent> pending_;
  bool open_ = false;
  // Our own stop was continued and answered; its SIGCONT, still in the pipe, is not.
  bool ownStopContinued_ = false;
};

ProgramSession::ProgramSession(const ProgramOptions& options)
    : system_(std::make_unique<System>(options)) {}

ProgramSession::~ProgramSession() = default;

RuntimeResult ProgramSession::open() {
  return system_->open();
}

SessionInput ProgramSession::wait(const LoopWake& wake, std::optional<Clock::time_point> deadline) {
  return system_->wait(static_cast<int>(wake.waitable()), deadline);
}

RuntimeResult ProgramSession::draw(std::string_view view) {
  return system_->draw(view);
}

void ProgramSession::setTitle(std::string_view title) {
  system_->setTitle(title);
}

void ProgramSession::ring() {
  system_->ring();
}

void ProgramSession::notify(std::string_view title, std::string_view body) {
  system_->notify(title, body);
}

void ProgramSession::close() {
  system_->close();
}

// Failed writes are left to the next frame's, which ends the loop.
void ProgramSession::System::setTitle(std::string_view title) {
  if (!open_ || title == title_) return;
  title_ = std::string(title);
  terminal_.write(windowTitleSequence(title_));
}

void ProgramSession::System::ring() {
  if (open_) terminal_.write(bellSequence());
}

void ProgramSession::System::notify(std::string_view title, std::string_view body) {
  if (open_) terminal_.write(notificationSequence(title, body));
}

ProgramSession::System::System(const ProgramOptions& options)
    : terminal_(options.inputFd, options.outputFd, options.altScreen) {}

ProgramSession::System::~System() {
  close();
}

RuntimeResult ProgramSession::System::open() {
  if (auto error = signals_.install()) return error;
  if (auto error = terminal_.enter()) {
    signals_.uninstall();
    return error;
  }
  open_ = true;
  size_ = terminal_.size();
  renderer_.resize(size_.width, size_.height);
  pending_.push_back(size_);
  return std::nullopt;
}

SessionInput ProgramSession::System::wait(int wakeFd, std::optional<Clock::time_point> deadline) {
  SessionInput in;
  in.events = std::exchange(pending_, {});
  int timeout = in.events.empty() ? pollTimeout(deadline) : 0;
  pollfd fds[] = {
      {terminal_.inputFd(), POLLIN, 0}, {signals_.readFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (::poll(fds, 3, timeout) < 0) {
    if (errno != EINTR) in.error = systemError(Failure::inputWait);
    return in;
  }
  if (fds[1].revents & POLLIN) {
    for (int sig : signals_.take()) handleSignal(sig, in);
  }
  if (fds[0].revents & POLLNVAL) {
    in.error = RuntimeError{Failure::terminalClosed, ""};
  } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    readInput(in);
  }
  expireInput(in);
  return in;
}

RuntimeResult ProgramSession::System::draw(std::string_view view) {
  if (!open_) return std::nullopt;
  std::string bytes = renderer_.render(view);
  if (bytes.empty()) return std::nullopt;
  return terminal_.write(bytes);
}

void ProgramSession::System::close() {
  if (!open_) return;
  open_ = false;
  terminal_.restore();
  signals_.uninstall();
}

void ProgramSession::System::readInput(SessionInput& in) {
  char buffer[kReadChunk];
  ssize_t n = ::read(terminal_.inputFd(), buffer, sizeof buffer);
  if (n > 0) {
    takeInputEvents(
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock::now()), in);
  } else if (n == 0) {
    // Reading on would return 0 at once, for ever: end rather than spin.
    in.error = RuntimeError{Failure::inputEnded, ""};
  } else if (errno != EINTR && errno != EAGAIN) {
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
      if (key->name == kSuspendKey) {
        suspend(in);
      } else {
        in.events.emplace_back(std::move(*key));
      }
    } else {
      switch (std::get<TerminalReply>(event).kind) {
        case TerminalReply::Kind::KittyKeyboard:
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
  if (!signals_.canStop()) return;
  terminal_.restore();
  ownStopContinued_ = signals_.stopProcess();
  resume(in);
}

void ProgramSession::System::resume(SessionInput& in) {
  terminal_.reenter();
  if (!title_.empty()) terminal_.write(windowTitleSequence(title_));
  // A new size repaints once the application has drawn for it; otherwise repaint now.
  if (checkSize(in)) return;
  if (auto error = terminal_.write(renderer_.repaint())) in.error = error;
}

bool ProgramSession::System::checkSize(SessionInput& in) {
  WindowSizeEvent now = terminal_.size();
  if (now == size_) return false;
  size_ = now;
  renderer_.resize(size_.width, size_.height);
  in.events.emplace_back(size_);
  return true;
}

void ProgramSession::System::reportSize(SessionInput& in) {
  if (!checkSize(in)) in.events.emplace_back(size_);
}

int ProgramSession::System::pollTimeout(std::optional<Clock::time_point> deadline) const {
  auto due = earlier(deadline, decoder_.deadline());
  if (!due) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace plumo::tui
