/*
 * Keeps one process-wide record of how to give the console back, and hooks console control events,
 * std::terminate and unhandled exceptions so they replay it. arm fills the record and installs the
 * handlers once. run replays it at most once per arm under the mutex. disarm clears it and
 * reinstalls the earlier handlers.
 */
#include <exception>
#include <mutex>
#include <string>

#include "tui/console_state_windows.hpp"

namespace plumo::tui::console_restore {

namespace {

struct Armed {
  std::mutex mutex;
  bool armed = false;
  ConsoleState saved;
  std::string sequence;
  std::terminate_handler previousTerminate = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  bool hooked = false;
};

Armed& armed() {
  static Armed* state = new Armed;  // never destroyed: a console event may come during exit
  return *state;
}

// The sequence is written before the modes go back, while the output still processes VT sequences.
// The output mode is restored only when it was read from a console.
void giveBack(const ConsoleState& saved, const std::string& sequence) {
  DWORD written = 0;
  ::WriteFile(saved.output, sequence.data(), static_cast<DWORD>(sequence.size()), &written,
              nullptr);
  ::SetConsoleMode(saved.input, saved.inputMode);
  if (saved.outputIsConsole) ::SetConsoleMode(saved.output, saved.outputMode);
  ::SetConsoleCP(saved.inputCodePage);
  ::SetConsoleOutputCP(saved.outputCodePage);
}

// Returning FALSE lets the next handler, in the end the system's, end the process.
BOOL WINAPI onConsoleEvent(DWORD) {
  run();
  return FALSE;
}

// The previous handler is read before run. If it returns, abort ends the process, since a
// terminate handler must not return.
void onTerminate() {
  std::terminate_handler previous = armed().previousTerminate;
  run();
  if (previous) previous();
  std::abort();
}

// After restoring, the previously installed filter decides what happens; without one the search
// for a handler continues.
LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
  LPTOP_LEVEL_EXCEPTION_FILTER previous = armed().previousFilter;
  run();
  return previous ? previous(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The hooked flag makes a repeated disarm do nothing.
void unhook(Armed& state) {
  if (!state.hooked) return;
  state.hooked = false;
  ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  std::set_terminate(state.previousTerminate);
  ::SetUnhandledExceptionFilter(state.previousFilter);
}

}  // namespace

void arm(const ConsoleState& saved, std::string_view sequence) {
  Armed& state = armed();
  std::lock_guard lock(state.mutex);
  state.saved = saved;
  state.sequence = std::string(sequence);
  state.armed = true;
  // Re-arming only replaces the record. Since the handlers are installed once, the saved previous
  // handlers are never overwritten with these functions themselves.
  if (state.hooked) return;
  state.hooked = true;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  state.previousTerminate = std::set_terminate(onTerminate);
  state.previousFilter = ::SetUnhandledExceptionFilter(onCrash);
}

void run() {
  Armed& state = armed();
  std::lock_guard lock(state.mutex);
  if (!state.armed) return;
  state.armed = false;
  giveBack(state.saved, state.sequence);
}

void disarm() {
  Armed& state = armed();
  std::lock_guard lock(state.mutex);
  state.armed = false;
  unhook(state);
}

}  // namespace plumo::tui::console_restore
