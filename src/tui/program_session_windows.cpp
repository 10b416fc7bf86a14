#include <io.h>
#include <windows.h>

#include <algorithm>
#include <utility>

#include "tui/console_keys.hpp"
#include "tui/console_terminal_windows.hpp"
#include "tui/input_decoder.hpp"
#include "tui/program_session.hpp"
#include "tui/renderer.hpp"
#include "tui/terminal_alerts.hpp"

namespace plumo::tui {

namespace {

constexpr std::size_t kRecordsPerRead = 64;
// Not every console reports a change of its window's size (wine's never does): the size is
// also checked this often while the loop waits.
constexpr auto kSizeCheck = std::chrono::milliseconds(250);
// The key that suspends a POSIX program; a Windows console has no job control to hand it to.
constexpr std::string_view kSuspendKey = "ctrl+z";

HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

class ProgramSession::System {
 public:
  explicit System(const ProgramOptions& options)
      : terminal_(handleOf(options.inputFd), handleOf(options.outputFd), options.altScreen) {}
  ~System() { close(); }

  RuntimeResult open();
  SessionInput wait(HANDLE wake, std::optional<Clock::time_point> deadline);
  RuntimeResult draw(std::string_view view);
  void setTitle(std::string_view title);
  void ring();
  void notify(std::string_view title, std::string_view body);
  void close();

 private:
  void readInput(SessionInput& in);
  void takeKey(KeyEvent key, SessionInput& in);
  void takeDecoded(std::vector<InputEvent> events, SessionInput& in);
  // Reports the size when it changed and has the next frame drawn from scratch.
  void checkSize(SessionInput& in);
  DWORD waitTimeout(std::optional<Clock::time_point> deadline) const;

  ConsoleTerminal terminal_;
  Renderer renderer_;
  ConsoleKeys keys_;
  InputDecoder decoder_;
  WindowSizeEvent size_;
  std::string title_;
  std::vector<TerminalEvent> pending_;
  bool open_ = false;
};

ProgramSession::ProgramSession(const ProgramOptions& options)
    : system_(std::make_unique<System>(options)) {}

ProgramSession::~ProgramSession() = default;

RuntimeResult ProgramSession::open() {
  return system_->open();
}

SessionInput ProgramSession::wait(const LoopWake& wake, std::optional<Clock::time_point> deadline) {
  return system_->wait(reinterpret_cast<HANDLE>(wake.waitable()), deadline);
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

RuntimeResult ProgramSession::System::open() {
  if (auto error = terminal_.enter()) return error;
  open_ = true;
  size_ = terminal_.size();
  renderer_.resize(size_.width, size_.height);
  pending_.push_back(size_);
  return std::nullopt;
}

SessionInput ProgramSession::System::wait(HANDLE wake, std::optional<Clock::time_point> deadline) {
  SessionInput in;
  in.events = std::exchange(pending_, {});
  DWORD timeout = in.events.empty() ? waitTimeout(deadline) : 0;
  HANDLE handles[] = {terminal_.input(), wake};
  DWORD woken = ::WaitForMultipleObjects(2, handles, FALSE, timeout);
  if (woken == WAIT_FAILED) {
    in.error = windowsError(Failure::inputWait, ::GetLastError());
    return in;
  }
  if (woken == WAIT_OBJECT_0) readInput(in);
  checkSize(in);
  auto due = decoder_.deadline();
  Clock::time_point now = Clock::now();
  if (due && *due <= now) takeDecoded(decoder_.expire(now), in);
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
}

void ProgramSession::System::readInput(SessionInput& in) {
  INPUT_RECORD records[kRecordsPerRead];
  DWORD count = 0;
  if (!::ReadConsoleInputW(terminal_.input(), records, kRecordsPerRead, &count)) {
    in.error = windowsError(Failure::inputRead, ::GetLastError());
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;  // the size is checked after every read
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    ConsoleKeyRecord record{.keyDown = key.bKeyDown != 0,
                            .repeat = key.wRepeatCount,
                            .virtualKey = key.wVirtualKeyCode,
                            .unit = static_cast<char16_t>(key.uChar.UnicodeChar),
                            .controlKeys = key.dwControlKeyState};
    for (ConsoleInput& input : keys_.feed(record)) {
      if (auto* text = std::get_if<ConsoleSequenceText>(&input)) {
        takeDecoded(decoder_.feed(text->utf8, Clock::now()), in);
      } else {
        takeKey(std::get<KeyEvent>(std::move(input)), in);
      }
    }
  }
}

void ProgramSession::System::takeKey(KeyEvent key, SessionInput& in) {
  if (key.name == kSuspendKey) return;
  in.events.emplace_back(std::move(key));
}

// Terminal replies are not asked for on the console: only keys are taken.
void ProgramSession::System::takeDecoded(std::vector<InputEvent> events, SessionInput& in) {
  for (auto& event : events) {
    if (auto* key = std::get_if<KeyEvent>(&event)) {
      takeKey(std::move(*key), in);
    } else if (auto* reply = std::get_if<TerminalReply>(&event)) {
      if (reply->kind == TerminalReply::Kind::FocusIn) in.events.emplace_back(FocusEvent{true});
      if (reply->kind == TerminalReply::Kind::FocusOut) in.events.emplace_back(FocusEvent{false});
    }
  }
}

void ProgramSession::System::checkSize(SessionInput& in) {
  WindowSizeEvent now = terminal_.size();
  if (now == size_) return;
  size_ = now;
  renderer_.resize(size_.width, size_.height);
  in.events.emplace_back(size_);
}

DWORD ProgramSession::System::waitTimeout(std::optional<Clock::time_point> deadline) const {
  Clock::time_point due = Clock::now() + kSizeCheck;
  if (deadline) due = std::min(due, *deadline);
  if (auto decoding = decoder_.deadline()) due = std::min(due, *decoding);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
}

}  // namespace plumo::tui
