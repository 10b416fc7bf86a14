#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace plumo::e2e {

using namespace std::chrono_literals;

struct Launch {
  std::string program = {};
  std::vector<std::string> args = {};
  int rows = 24;
  int cols = 80;
  // Added to, or replacing entries of, the controlled environment: TERM=xterm-256color,
  // LANG=C.UTF-8, TMPDIR and HOME (fresh folders of the session), PATH and sanitizer options.
  std::vector<std::pair<std::string, std::string>> env = {};
};

// One screen cell as the terminal shows it.
struct Cell {
  std::string text;       // UTF-8; " " for an empty cell
  std::optional<int> fg;  // palette index; nullopt for the default colour (or a direct RGB one)
  std::optional<int> bg;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool reverse = false;
};

struct Position {
  int row = 0;
  int col = 0;  // in terminal cells
  bool operator==(const Position&) const = default;
};

// A program running in a pseudo-terminal whose output is interpreted by libvterm. Nothing
// happens in the background: output is read while the test waits (waitFor, waitForExit,
// idle), so the screen is what the program had drawn at the last of those calls.
class Session {
 public:
  // Starts the program with fresh temporary TMPDIR and HOME folders. Gives nullptr, with the
  // reason in `error`, when it cannot be started.
  static std::unique_ptr<Session> start(const Launch& launch, std::string* error = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Input, as the terminal would send it.
  void type(std::string_view utf8);  // bytes as they stand
  // A key by name: "up", "down", "left", "right", "enter", "esc", "tab", "shift+tab",
  // "backspace", "delete", "insert", "home", "end", "pgup", "pgdown", "f1".."f12", "space",
  // a single character, and these with "ctrl+", "alt+" or "shift+" in front ("ctrl+c").
  // Gives false for a name it does not know.
  bool press(std::string_view key);
  void paste(std::string_view utf8);  // bracketed when the program asked for it
  // The window resized, as a terminal emulator does it: output drawn for the old size is
  // taken in first, then the terminal and the screen take the new size and the program
  // gets SIGWINCH from the kernel.
  void resize(int rows, int cols);

  // Reads output until `condition` holds (true) or the time is up (false).
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = 5s);
  // Reads output for the whole period; gives the number of bytes the program wrote meanwhile.
  size_t idle(std::chrono::milliseconds period);
  // The exit status (128 + the signal number when a signal ended it), or nullopt when the
  // program is still running after `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s);

  // The screen.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row(int index) const;  // every cell of the row, blanks included
  std::vector<std::string> screenRows() const;
  std::string screenText() const;  // the rows without trailing blanks, joined with "\n"
  Cell cell(int row, int col) const;
  std::optional<Position> find(std::string_view text) const;  // first occurrence
  Position cursor() const;
  bool altScreen() const;
  bool altScreenEverEntered() const;
  bool cursorVisible() const;

  // Everything the program wrote, and how much.
  const std::string& output() const { return output_; }
  size_t bytesWritten() const { return output_.size(); }

  // The pseudo-terminal's modes: the current ones while the program runs, and those it left
  // behind once it has exited (the harness keeps its own handle on the terminal until then).
  std::optional<termios> terminalModes() const;

  // The program's process id (it leads its own session and process group).
  pid_t pid() const { return pid_; }
  const std::filesystem::path& tmpDir() const { return tmpDir_; }
  const std::filesystem::path& homeDir() const { return homeDir_; }

 private:
  Session() = default;
  struct Impl;

  // Waits up to `wait` for output, then takes in all there is and hands it to libvterm.
  void pump(std::chrono::milliseconds wait);
  void readAvailable();  // into output_ only; notes when the terminal has no writer left
  void sendToProgram(std::string_view bytes);
  // Collects the exit status once the program has ended.
  bool exited();

  std::unique_ptr<Impl> impl_;
  int rows_ = 0;
  int cols_ = 0;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  std::optional<termios> modesAtExit_;
  bool outputClosed_ = false;
  std::string output_;
  size_t parsed_ = 0;                        // how much of output_ libvterm has seen
  test_support::TempDir root_{"plumo-e2e"};  // removed once the program is gone
  std::filesystem::path tmpDir_;
  std::filesystem::path homeDir_;
};

}  // namespace plumo::e2e
