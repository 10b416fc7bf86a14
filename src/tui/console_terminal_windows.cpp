/*
 * Drives a Windows console for full-screen use. enter saves the input and output modes and code
 * pages, arms console_restore with the leave-screen sequence, switches to raw input, VT output and
 * UTF-8, then writes the enter-screen sequence. restore replays the armed state once and disarms
 * it; the destructor calls it. Size is read from the output when it is a console, else from a
 * CONOUT$ handle this object opens and closes.
 */
#include "tui/console_terminal_windows.hpp"

#include "tui/terminal_sequences.hpp"

namespace plumo::tui {

namespace {

using namespace sequences;

constexpr WindowSizeEvent kFallbackSize{80, 24};

// Without line editing, echo and Ctrl+C processing: every key arrives as a record, Ctrl+C as
// the key "ctrl+c". Quick edit (selecting with the mouse) stays as the user had it.
DWORD rawInputMode(DWORD saved, bool vtInput) {
  // Of the saved mode only the quick-edit bit is kept; line input, echo and processed input stay
  // off.
  DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (saved & ENABLE_QUICK_EDIT_MODE);
  return vtInput ? mode | ENABLE_VIRTUAL_TERMINAL_INPUT : mode;
}

// The first call measures and the second converts; a failed measure gives an empty string.
std::string utf8Of(const wchar_t* wide, int length) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

RuntimeError windowsError(Failure failure, DWORD code) {
  wchar_t* message = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // Trailing newlines, carriage returns and periods are trimmed. With no system text left, a fixed
  // phrase plus the numeric code is used.
  while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r' ||
                        message[length - 1] == L'.')) {
    --length;
  }
  std::string text = length > 0 ? utf8Of(message, static_cast<int>(length))
                                : "ошибка Windows " + std::to_string(code);
  if (message) ::LocalFree(message);
  return RuntimeError{failure, std::move(text)};
}

ConsoleTerminal::ConsoleTerminal(HANDLE input, HANDLE output, bool altScreen)
    : altScreen_(altScreen) {
  saved_.input = input;
  saved_.output = output;
}

ConsoleTerminal::~ConsoleTerminal() {
  restore();
  if (ownScreen_) ::CloseHandle(screen_);
}

RuntimeResult ConsoleTerminal::enter() {
  // An input that is not a console fails here, before anything has changed.
  if (!::GetConsoleMode(saved_.input, &saved_.inputMode)) {
    return windowsError(Failure::terminalUnavailable, ::GetLastError());
  }
  saved_.outputIsConsole = ::GetConsoleMode(saved_.output, &saved_.outputMode) != 0;
  // On a second enter the CONOUT$ handle already opened is kept.
  if (!saved_.outputIsConsole && screen_ == INVALID_HANDLE_VALUE) {
    screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ownScreen_ = screen_ != INVALID_HANDLE_VALUE;
  } else if (saved_.outputIsConsole) {
    screen_ = saved_.output;
  }
  saved_.inputCodePage = ::GetConsoleCP();
  saved_.outputCodePage = ::GetConsoleOutputCP();
  // Arming precedes every mode change, so an exit at any later step still gives the console back.
  console_restore::arm(saved_, leaveScreen(altScreen_));
  // entered_ is still false here, so restore would do nothing; the armed state is replayed
  // directly.
  if (auto error = setModes()) {
    console_restore::run();
    console_restore::disarm();
    return error;
  }
  // Set before writing, so a failed enter sequence still goes through restore and its leave
  // sequence.
  entered_ = true;
  if (auto error = write(enterScreen(altScreen_))) {
    restore();
    return error;
  }
  return std::nullopt;
}

RuntimeResult ConsoleTerminal::setModes() {
  // VT input is tried first; a console that rejects it gets the same raw mode without it.
  if (!::SetConsoleMode(saved_.input, rawInputMode(saved_.inputMode, true)) &&
      !::SetConsoleMode(saved_.input, rawInputMode(saved_.inputMode, false))) {
    return windowsError(Failure::rawMode, ::GetLastError());
  }
  if (saved_.outputIsConsole) {
    DWORD vt = saved_.outputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (!::SetConsoleMode(saved_.output, vt | DISABLE_NEWLINE_AUTO_RETURN) &&
        !::SetConsoleMode(saved_.output, vt)) {
      // A console older than Windows 10 1809 shows the sequences as text.
      return windowsError(Failure::rawMode, ::GetLastError());
    }
  }
  ::SetConsoleCP(CP_UTF8);
  ::SetConsoleOutputCP(CP_UTF8);
  return std::nullopt;
}

void ConsoleTerminal::restore() {
  if (!entered_) return;
  entered_ = false;
  console_restore::run();
  console_restore::disarm();
}

WindowSizeEvent ConsoleTerminal::size() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(screen_, &info)) return kFallbackSize;
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  int height = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (width <= 0 || height <= 0) return kFallbackSize;
  return {width, height};
}

RuntimeResult ConsoleTerminal::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(saved_.output, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr)) {
      return windowsError(Failure::output, ::GetLastError());
    }
    // A successful write that moves no bytes would otherwise loop forever.
    if (written == 0) return RuntimeError{Failure::output, ""};
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

}  // namespace plumo::tui
