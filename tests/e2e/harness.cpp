/*
 * Runs a program on the slave side of a pseudo-terminal and feeds the bytes read from the
 * non-blocking master into a libvterm screen. The screen and mode queries read from that screen.
 * Output is only read inside pump, which waitFor, idle, resize, waitForExit and sendToProgram
 * drive. Impl owns the libvterm objects and tracks the alternate-screen and cursor modes through
 * the settermprop callback. Keys and pastes go through libvterm's keyboard functions, whose output
 * callback writes the resulting bytes to the master. exited reaps the child, saves its terminal
 * modes and closes the harness's slave handle, so that reading the master later hits EIO and marks
 * the end of output.
 */
#include "harness.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "text/utf8.hpp"

namespace plumo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps a deadline that has passed to 0ms, which waitFor takes as time up and poll takes as no
// wait.
std::chrono::milliseconds remainingUntil(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Fixed variables come first, and PATH and sanitizer options follow only when the test run has
// them. Entries of launch.env then replace a variable of the same name in place or are appended,
// so {"TERM", "dumb"} leaves one TERM, not two.
std::vector<std::string> childEnvironment(const Launch& launch, const std::filesystem::path& tmp,
                                          const std::filesystem::path& home) {
  std::vector<std::pair<std::string, std::string>> vars = {{"TERM", "xterm-256color"},
                                                           {"LANG", "C.UTF-8"},
                                                           {"TMPDIR", tmp.string()},
                                                           {"HOME", home.string()}};
  // Sanitizer settings of the test run apply to the program too.
  for (const char* inherited : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(inherited)) vars.emplace_back(inherited, value);
  }
  for (const auto& [name, value] : launch.env) {
    auto same = [&key = name](const auto& var) { return var.first == key; };
    if (auto it = std::find_if(vars.begin(), vars.end(), same); it != vars.end()) {
      it->second = value;
    } else {
      vars.emplace_back(name, value);
    }
  }
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  return env;
}

// The pointers point into `strings`, so that vector must stay alive and unchanged until execve;
// the trailing nullptr ends the list as execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct NamedKey {
  std::string_view name;
  VTermKey key;
};

constexpr std::array<NamedKey, 14> kKeys{{
    {"up", VTERM_KEY_UP},
    {"down", VTERM_KEY_DOWN},
    {"left", VTERM_KEY_LEFT},
    {"right", VTERM_KEY_RIGHT},
    {"enter", VTERM_KEY_ENTER},
    {"esc", VTERM_KEY_ESCAPE},
    {"tab", VTERM_KEY_TAB},
    {"backspace", VTERM_KEY_BACKSPACE},
    {"delete", VTERM_KEY_DEL},
    {"insert", VTERM_KEY_INS},
    {"home", VTERM_KEY_HOME},
    {"end", VTERM_KEY_END},
    {"pgup", VTERM_KEY_PAGEUP},
    {"pgdown", VTERM_KEY_PAGEDOWN},
}};

// Named keys are looked up first, then "f1" to "f12". The round trip through to_string rejects
// forms atoi would accept: "f1x" gives 1, but "1" != "1x"; "f01" and "f13" fail as well.
std::optional<VTermKey> namedKey(std::string_view name) {
  for (const NamedKey& k : kKeys) {
    if (k.name == name) return k.key;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    int n = std::atoi(std::string(name.substr(1)).c_str());
    if (n >= 1 && n <= 12 && name.substr(1) == std::to_string(n)) {
      return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
    }
  }
  return std::nullopt;
}

// Strips prefixes in any order and number, so "ctrl+alt+x" gives CTRL|ALT with name "x". Each size
// test is strictly greater than the prefix length, so a bare "ctrl+" stays a name instead of
// becoming empty.
VTermModifier takeModifiers(std::string_view& name) {
  int mods = VTERM_MOD_NONE;
  for (;;) {
    if (name.size() > 5 && name.starts_with("ctrl+")) {
      mods |= VTERM_MOD_CTRL;
      name.remove_prefix(5);
    } else if (name.size() > 4 && name.starts_with("alt+")) {
      mods |= VTERM_MOD_ALT;
      name.remove_prefix(4);
    } else if (name.size() > 6 && name.starts_with("shift+")) {
      mods |= VTERM_MOD_SHIFT;
      name.remove_prefix(6);
    } else {
      return static_cast<VTermModifier>(mods);
    }
  }
}

// Only indexed palette colours give a number; default colours and direct RGB colours give nullopt.
std::optional<int> paletteIndex(const VTermColor& color) {
  if ((color.type & VTERM_COLOR_DEFAULT_MASK) != 0 || !VTERM_COLOR_IS_INDEXED(&color)) {
    return std::nullopt;
  }
  return color.indexed.idx;
}

}  // namespace

struct Session::Impl {
  // Owned and freed in the destructor; screen is obtained from it and is not freed on its own.
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool altScreen = false;
  // Stays true once set, so a program that switched back to the normal screen still shows it had
  // used the alternate one.
  bool altScreenEntered = false;
  bool cursorVisible = true;

  ~Impl() {
    if (vt) vterm_free(vt);
  }

  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* impl = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) {
      impl->altScreen = value->boolean != 0;
      impl->altScreenEntered = impl->altScreenEntered || impl->altScreen;
    } else if (prop == VTERM_PROP_CURSORVISIBLE) {
      impl->cursorVisible = value->boolean != 0;
    }
    return 1;
  }

  // One row as text together with the cell column where each byte's character starts.
  std::pair<std::string, std::vector<int>> rowWithColumns(int row, int cols) const {
    std::string text;
    std::vector<int> columnOfByte;
    // Advances by the cell's width, so a double-width character's second cell is skipped; the
    // max(1, …) keeps a width of 0 from looping forever. Example: "世" at column 7 adds three UTF-8
    // bytes, all mapped to column 7, and the next cell read is column 9.
    for (int col = 0; col < cols;) {
      VTermScreenCell c{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
      std::string glyph = cellText(c);
      text += glyph;
      columnOfByte.insert(columnOfByte.end(), glyph.size(), col);
      col += std::max(1, static_cast<int>(c.width));
    }
    return {std::move(text), std::move(columnOfByte)};
  }

  static std::string cellText(const VTermScreenCell& c) {
    // A blank cell reads as one space, so a blank row comes out as `cols` spaces.
    if (c.chars[0] == 0) return " ";
    std::string out;
    // Further code points of the cell, such as combining marks, follow the first one in the same
    // string.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      text::appendUtf8(out, static_cast<char32_t>(c.chars[i]));
    }
    return out;
  }
};

std::unique_ptr<Session> Session::start(const Launch& launch, std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<Session> {
    if (error) *error = std::move(why) + ": " + std::strerror(errno);
    return nullptr;
  };
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<Session> s(new Session());
  s->rows_ = launch.rows;
  s->cols_ = launch.cols;

  const std::filesystem::path& root = s->root_.path();
  // An empty path means the session's temporary folder could not be made.
  if (root.empty()) return fail("temporary folder");
  s->tmpDir_ = root / "tmp";
  s->homeDir_ = root / "home";
  std::filesystem::create_directory(s->tmpDir_);
  std::filesystem::create_directory(s->homeDir_);

  winsize size{static_cast<unsigned short>(launch.rows), static_cast<unsigned short>(launch.cols),
               0, 0};
  // The size is set before the fork, so the program sees the requested rows and columns from its
  // first instruction.
  if (::openpty(&s->master_, &s->slave_, nullptr, nullptr, &size) != 0) return fail("openpty");
  ::fcntl(s->master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(s->slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(s->master_, F_SETFL, O_NONBLOCK);

  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  std::vector<std::string> argStrings = {launch.program};
  argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> envStrings = childEnvironment(launch, s->tmpDir_, s->homeDir_);
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);
  std::string home = s->homeDir_.string();
  int childSlave = ::dup(s->slave_);  // login_tty closes the descriptor it is given

  // The child makes the terminal its controlling one and its standard streams, then runs the
  // program from HOME; any failure exits with 127, the same status a missing program gives.
  s->pid_ = ::fork();
  if (s->pid_ < 0) {
    ::close(childSlave);
    return fail("fork");
  }
  if (s->pid_ == 0) {
    if (::login_tty(childSlave) != 0 || ::chdir(home.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(childSlave);

  // The output callback gets the Session pointer itself, which stays valid when the unique_ptr is
  // moved to the caller.
  s->impl_ = std::make_unique<Impl>();
  Impl& impl = *s->impl_;
  impl.vt = vterm_new(launch.rows, launch.cols);
  vterm_set_utf8(impl.vt, 1);
  // Whatever the terminal answers or sends for a key goes to the program.
  vterm_output_set_callback(
      impl.vt,
      [](const char* bytes, size_t len, void* user) {
        static_cast<Session*>(user)->sendToProgram(std::string_view(bytes, len));
      },
      s.get());
  impl.screen = vterm_obtain_screen(impl.vt);
  // Static, so the table outlives this call; only the property callback is used, with the Impl as
  // its user data.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &Impl::onTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(impl.screen, &callbacks, &impl);
  // Alternate-screen support is turned on before the hard reset, so the program's switches to that
  // screen are followed from the start.
  vterm_screen_enable_altscreen(impl.screen, 1);
  vterm_screen_reset(impl.screen, 1);
  return s;
}

Session::~Session() {
  // Only a program that has not been reaped yet is killed, so the id cannot belong to another
  // process by then.
  if (pid_ > 0 && !exitStatus_) {
    ::kill(-pid_, SIGKILL);  // the program leads its own session and process group
    ::kill(pid_, SIGKILL);
    int status = 0;
    // waitpid is retried while a signal interrupts it, so the child is always reaped before the
    // pseudo-terminal is closed.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  impl_.reset();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// Loops over partial writes. On EAGAIN or EINTR it waits up to 10ms and drains output; any other
// error drops the remaining bytes.
void Session::sendToProgram(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The program is not reading yet: keep taking its output so that it cannot stall on a
      // full terminal while we stall on its input. This may run inside a libvterm callback,
      // so the bytes reach libvterm only at the next pump.
      pollfd p{master_, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 10);
      readAvailable();
    } else {
      return;
    }
  }
}

void Session::type(std::string_view utf8) {
  sendToProgram(utf8);
}

// Modifiers are taken off first, so "shift+tab" becomes the tab key with SHIFT. Otherwise the name
// must be exactly one character: "й" decodes to two bytes out of two and is accepted, while "ab"
// decodes one byte out of two and is rejected.
bool Session::press(std::string_view key) {
  VTermModifier mods = takeModifiers(key);
  if (std::optional<VTermKey> named = namedKey(key)) {
    vterm_keyboard_key(impl_->vt, *named, mods);
    return true;
  }
  if (key == "space") key = " ";
  if (key.empty() || text::decodeAt(key, 0).len != key.size()) return false;
  vterm_keyboard_unichar(impl_->vt, static_cast<uint32_t>(text::decodeAt(key, 0).cp), mods);
  return true;
}

// libvterm sends the bracket sequences through the output callback only when the program enabled
// bracketed paste.
void Session::paste(std::string_view utf8) {
  vterm_keyboard_start_paste(impl_->vt);
  sendToProgram(utf8);
  vterm_keyboard_end_paste(impl_->vt);
}

void Session::resize(int rows, int cols) {
  // Parses what was drawn for the old size before the screen changes size.
  pump(std::chrono::milliseconds(0));
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(impl_->vt, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

// Reads in 64 KiB chunks until nothing is left. The bytes only reach output_, and pump passes them
// to libvterm later.
void Session::readAvailable() {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO (or end of file): nobody holds the terminal open any more. EAGAIN: all read for now.
    if (n == 0 || errno == EIO) outputClosed_ = true;
    return;
  }
}

// Once the output is closed, sleeping still makes the call last `wait`, which idle's countdown
// depends on.
void Session::pump(std::chrono::milliseconds wait) {
  if (outputClosed_) {
    std::this_thread::sleep_for(wait);  // nothing more can come
  } else if (pollfd p{master_, POLLIN, 0}; ::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
    readAvailable();
  }
  // parsed_ ensures each byte reaches libvterm once, and flushing the damage brings the screen up
  // to date before anyone reads it.
  if (parsed_ < output_.size()) {
    vterm_input_write(impl_->vt, output_.data() + parsed_, output_.size() - parsed_);
    parsed_ = output_.size();
    vterm_screen_flush_damage(impl_->screen);
  }
}

bool Session::exited() {
  if (exitStatus_) return true;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r != pid_) return false;
  // A signal is folded into the status, so SIGKILL (9) gives 137.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Keep the modes it left, then let go of the terminal: once the last writer is gone the
  // master reports EIO after the final bytes, which marks the true end of the output.
  termios modes{};
  // The modes are read before the slave is closed, because afterwards terminalModes can only give
  // this copy.
  if (::tcgetattr(slave_, &modes) == 0) modesAtExit_ = modes;
  ::close(slave_);
  slave_ = -1;
  return true;
}

// The condition is checked after an immediate pump, so one already true returns without waiting.
// After that each round waits at most 20ms for output, and a timeout of 0 gives exactly one check.
bool Session::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    pump(0ms);
    if (condition()) return true;
    std::chrono::milliseconds remaining = remainingUntil(deadline);
    if (remaining.count() == 0) return false;
    pump(std::min(remaining, std::chrono::milliseconds(20)));
  }
}

bool Session::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([&] { return find(text).has_value(); }, timeout);
}

// Output read during the final immediate pump is counted as well.
size_t Session::idle(std::chrono::milliseconds period) {
  const size_t before = output_.size();
  const Clock::time_point deadline = Clock::now() + period;
  for (std::chrono::milliseconds left = period; left.count() > 0; left = remainingUntil(deadline)) {
    pump(left);
  }
  pump(0ms);
  return output_.size() - before;
}

std::optional<int> Session::waitForExit(std::chrono::milliseconds timeout) {
  if (!waitFor([this] { return exited(); }, timeout)) return std::nullopt;
  // What it wrote just before the end may still be on its way through the terminal; something
  // it started may also hold the terminal open, so this wait is bounded.
  waitFor([this] { return outputClosed_; }, 2s);
  return exitStatus_;
}

bool Session::altScreen() const {
  return impl_->altScreen;
}
bool Session::altScreenEverEntered() const {
  return impl_->altScreenEntered;
}
bool Session::cursorVisible() const {
  return impl_->cursorVisible;
}

std::string Session::row(int index) const {
  return impl_->rowWithColumns(index, cols_).first;
}

std::vector<std::string> Session::screenRows() const {
  std::vector<std::string> out;
  for (int r = 0; r < rows_; ++r) out.push_back(row(r));
  return out;
}

std::string Session::screenText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = row(r);
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (r > 0) out += '\n';
    out += line;
  }
  return out;
}

Cell Session::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row, col}, &c);
  Cell out;
  out.text = Impl::cellText(c);
  out.fg = paletteIndex(c.fg);
  out.bg = paletteIndex(c.bg);
  out.bold = c.attrs.bold;
  out.italic = c.attrs.italic;
  // Underline is an integer style field, so any non-zero style counts as underlined.
  out.underline = c.attrs.underline != 0;
  out.reverse = c.attrs.reverse;
  return out;
}

// Searches row by row, so text broken across two rows is not found; the byte offset of the match
// is turned into a cell column through columnOfByte.
std::optional<Position> Session::find(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    auto [line, columnOfByte] = impl_->rowWithColumns(r, cols_);
    if (size_t at = line.find(text); at != std::string::npos) return Position{r, columnOfByte[at]};
  }
  return std::nullopt;
}

Position Session::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return Position{pos.row, pos.col};
}

std::optional<termios> Session::terminalModes() const {
  // After the program has exited this is nullopt when tcgetattr had failed at that point.
  if (slave_ < 0) return modesAtExit_;
  termios modes{};
  if (::tcgetattr(slave_, &modes) != 0) return std::nullopt;
  return modes;
}

}  // namespace plumo::e2e
