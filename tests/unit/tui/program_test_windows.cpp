#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tui/program.hpp"

namespace plumo::tui {
namespace {

struct Done {};

// The console modes and code pages as the program finds them.
struct ConsoleModes {
  DWORD input = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;

  bool operator==(const ConsoleModes&) const = default;
};

ConsoleModes consoleModes() {
  ConsoleModes modes;
  ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modes.input);
  modes.inputCodePage = ::GetConsoleCP();
  modes.outputCodePage = ::GetConsoleOutputCP();
  return modes;
}

// Records the keys it is given; "q" quits. Its first command runs on a worker thread, whose
// event must wake the loop.
class ConsoleApp {
 public:
  using Event = std::variant<KeyEvent, WindowSizeEvent, Done>;

  Cmd<Event> Init() {
    return Cmd<Event>::run([] { return Event(Done{}); });
  }

  Cmd<Event> Update(Event event) {
    std::lock_guard lock(mutex);
    if (auto* key = std::get_if<KeyEvent>(&event)) {
      seen.push_back(key->name);
      if (key->name == "q") {
        during = consoleModes();
        return Cmd<Event>::quit();
      }
    } else if (std::holds_alternative<WindowSizeEvent>(event)) {
      seen.push_back("size");
    } else {
      seen.push_back("done");
    }
    return {};
  }

  std::string View() { return "кадр"; }

  bool saw(const std::string& what) {
    std::lock_guard lock(mutex);
    return std::find(seen.begin(), seen.end(), what) != seen.end();
  }

  std::mutex mutex;
  std::vector<std::string> seen;
  ConsoleModes during;
};

INPUT_RECORD keyRecord(WORD vk, wchar_t unit, DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = vk;
  record.Event.KeyEvent.uChar.UnicodeChar = unit;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// The keys are put into the console's input once the program has taken the console over (a
// console still in its own mode would turn Ctrl+C into a signal): typed keys as the console
// reports them (a virtual key), and a VT sequence as a console in virtual-terminal input mode
// delivers it (characters without a key).
TEST(ConsoleProgram, ReadsTheConsoleDrawsAndGivesTheConsoleBack) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) GTEST_SKIP() << "no console: run it in a terminal";
  ::FlushConsoleInputBuffer(input);
  const ConsoleModes before = consoleModes();

  char outputName[MAX_PATH];
  ASSERT_NE(::GetTempFileNameA(".", "con", 0, outputName), 0u);
  int output = ::_open(outputName, _O_WRONLY | _O_BINARY | _O_TRUNC);
  ASSERT_GE(output, 0);
  ConsoleApp app;
  ProgramOptions options;
  options.outputFd = output;
  RuntimeResult outcome = RuntimeError{Failure::loopThrew, "did not run"};
  std::thread program([&] { outcome = Program<ConsoleApp>(app, options).run(); });

  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(app.saw("size") && app.saw("done")) && std::chrono::steady_clock::now() < patience) {
    ::Sleep(5);
  }
  std::vector<INPUT_RECORD> keys = {keyRecord('J', L'j'), keyRecord('Q', L'й'), keyRecord(VK_UP, 0),
                                    keyRecord('C', 0x03, LEFT_CTRL_PRESSED),
                                    keyRecord('Z', 0x1A, LEFT_CTRL_PRESSED)};
  for (wchar_t unit : std::wstring(L"\x1b[B")) keys.push_back(keyRecord(0, unit));
  keys.push_back(keyRecord('Q', L'q'));
  DWORD written = 0;
  EXPECT_TRUE(::WriteConsoleInputW(input, keys.data(), static_cast<DWORD>(keys.size()), &written));
  EXPECT_EQ(written, keys.size());
  program.join();
  EXPECT_EQ(outcome, std::nullopt);
  ::_close(output);
  std::ostringstream drawn;
  drawn << std::ifstream(outputName, std::ios::binary).rdbuf();
  ::DeleteFileA(outputName);

  // Ctrl+Z suspends nothing on Windows and is not passed on.
  std::vector<std::string> keysSeen;
  for (const std::string& seen : app.seen) {
    if (seen != "done" && seen != "size") keysSeen.push_back(seen);
  }
  EXPECT_EQ(keysSeen, (std::vector<std::string>{"j", "й", "up", "ctrl+c", "down", "q"}));
  EXPECT_EQ(app.seen.front(), "size");
  EXPECT_EQ(std::count(app.seen.begin(), app.seen.end(), "done"), 1);

  EXPECT_EQ(app.during.inputCodePage, CP_UTF8);
  EXPECT_EQ(app.during.outputCodePage, CP_UTF8);
  EXPECT_EQ(app.during.input & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT),
            0u);
  EXPECT_EQ(consoleModes(), before);

  const std::string screen = drawn.str();
  EXPECT_EQ(screen.find("\x1b[?1049h"), 0u) << "the alternate screen comes first";
  EXPECT_NE(screen.find("кадр"), std::string::npos);
  EXPECT_TRUE(screen.ends_with("\x1b[?1049l")) << "and is left last";
}

}  // namespace
}  // namespace plumo::tui
