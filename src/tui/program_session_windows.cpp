/*
 * Does the Windows console side of a session: each wait blocks on the console input handle and the
 * loop's wake handle, reads console records, and turns key records through ConsoleKeys into keys
 * or into VT text that InputDecoder decodes. Because not every console reports resizes, the size
 * is checked after every wait and waitTimeout caps each wait at kSizeCheck. There are no signals;
 * Ctrl+Z is dropped and focus replies become FocusEvents.
 */
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <utility>

#include "tui/program_session_system_windows.hpp"

namespace plumo::tui {

namespace {

constexpr std::size_t kRecordsPerRead = 64;
// Not every console reports a change of its window's size (wine's never does): the size is
// also checked this often while the loop waits.
constexpr auto kSizeCheck = std::chrono::milliseconds(250);
// The key that suspends a POSIX program; a Windows console has no job control to hand it to.
constexpr std::string_view kSuspendKey = "ctrl+z";

HANDLE handleOf(int fd) {
  // Maps the C runtime descriptor to its Win32 handle.
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

ProgramSession::System::System(const ProgramOptions& options)
    : SessionScreen(handleOf(options.inputFd), handleOf(options.outputFd), options.altScreen) {}

RuntimeResult ProgramSession::System::open() {
  if (auto error = terminal_.enter()) return error;
  opened();
  return std::nullopt;
}

SessionInput ProgramSession::System::wait(const LoopWake& wake,
                                          std::optional<Clock::time_point> deadline) {
  SessionInput in;
  in.events = takePending();
  DWORD timeout = in.events.empty() ? waitTimeout(deadline) : 0;
  HANDLE handles[] = {terminal_.input(), reinterpret_cast<HANDLE>(wake.waitable())};
  // FALSE wakes on any one handle; only the console input handle, WAIT_OBJECT_0, leads to a read,
  // since ReadConsoleInputW would block on an empty buffer.
  DWORD woken = ::WaitForMultipleObjects(2, handles, FALSE, timeout);
  if (woken == WAIT_FAILED) {
    in.error = windowsError(Failure::inputWait, ::GetLastError());
    return in;
  }
  if (woken == WAIT_OBJECT_0) readInput(in);
  // Runs after a timeout as well, which is what catches silent resizes.
  checkSize(in);
  auto due = decoder_.deadline();
  Clock::time_point now = Clock::now();
  if (due && *due <= now) takeDecoded(decoder_.expire(now), in);
  return in;
}

void ProgramSession::System::close() {
  if (!closing()) return;
  terminal_.restore();
}

void ProgramSession::System::readInput(SessionInput& in) {
  INPUT_RECORD records[kRecordsPerRead];
  DWORD count = 0;
  // Reads up to kRecordsPerRead records; the rest stay for the next wait.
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
    // One record may give no input, a key, or text for the decoder.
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
  // Dropped: the App never sees Ctrl+Z here either.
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

DWORD ProgramSession::System::waitTimeout(std::optional<Clock::time_point> deadline) const {
  // A wait never exceeds kSizeCheck: a deadline 40 ms ahead waits 40 ms, none at all waits 250 ms.
  Clock::time_point due = Clock::now() + kSizeCheck;
  if (deadline) due = std::min(due, *deadline);
  if (auto decoding = decoder_.deadline()) due = std::min(due, *decoding);
  // Rounded up so a fraction of a millisecond does not become a busy 0; the cap keeps it within a
  // DWORD.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
}

}  // namespace plumo::tui
