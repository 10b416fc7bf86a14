/*
 * Tests the Program runtime on POSIX by running it on the slave side of a pseudo-terminal while
 * the fixture plays the terminal on the master side. A background reader thread collects
 * everything the program writes, and type() writes bytes as if keys were pressed. FakeApp and the
 * other small apps record events under a mutex, so the test thread can poll them with eventually()
 * while the program runs on its own thread started by start(); finish() joins that thread and
 * returns the result of run(). Suspension and fatal-signal cases fork a child on the same
 * pseudo-terminal, so stopping or killing it leaves the test process alive, and the parent checks
 * the terminal attributes and output afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tui/program.hpp"
#include "tui/terminal.hpp"
#include "tui/terminal_signals.hpp"

namespace plumo::tui {
namespace {

using namespace std::chrono_literals;

// eventually() polls for at most this long before it reports failure; a passing condition returns
// at once.
constexpr auto kPatience = 10s;  // only guards against a hang

// Events that the scripted commands produce; n tells the commands apart, and describe() renders
// them as "tick:n" and "done:n".
struct Tick {
  int n;
};
struct Done {
  int n;
};

// Records every event as text and answers by a script; "q" always quits.
class FakeApp {
 public:
  using Event = std::variant<KeyEvent, WindowSizeEvent, Tick, Done>;
  using Script = std::function<Cmd<Event>(const Event&)>;

  // Defers to the optional init hook and returns an empty command when none is set.
  Cmd<Event> Init() { return init ? init() : Cmd<Event>(); }

  // Runs on the program's loop thread. It records the event and the thread id under the mutex
  // before acting, so seen() and loopThread() read a consistent state from the test thread. A "q"
  // key quits before the script is consulted, so no script can keep the program alive past the "q"
  // that TearDown types.
  Cmd<Event> Update(Event event) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(describe(event));
      loopThread_ = std::this_thread::get_id();
    }
    if (auto* key = std::get_if<KeyEvent>(&event); key && key->name == "q") {
      return Cmd<Event>::quit();
    }
    return script ? script(event) : Cmd<Event>();
  }

  // Counts calls atomically so tests can check how many frames the runtime asked for; "view" is
  // the text the fixture searches the output for.
  std::string View() {
    views_.fetch_add(1);
    return "view";
  }

  // Returns a copy taken under the lock, so the caller can inspect it while the loop keeps
  // appending.
  std::vector<std::string> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool saw(const std::string& what) const {
    auto all = seen();
    return std::find(all.begin(), all.end(), what) != all.end();
  }
  // Id of the thread that last ran Update; it stays default-constructed until the first event.
  std::thread::id loopThread() const {
    std::lock_guard lock(mutex_);
    return loopThread_;
  }
  int views() const { return views_.load(); }

  // Optional hooks that a test sets before start(); they run on the loop thread and may capture
  // test state by reference.
  std::function<Cmd<Event>()> init;
  Script script;

 private:
  // Turns an event into the text that tests compare against, e.g. a 100 by 30 resize becomes
  // "size:100x30". Done is the only alternative left, so std::get cannot throw here.
  static std::string describe(const Event& event) {
    if (auto* key = std::get_if<KeyEvent>(&event)) return "key:" + key->name;
    if (auto* size = std::get_if<WindowSizeEvent>(&event))
      return "size:" + std::to_string(size->width) + "x" + std::to_string(size->height);
    if (auto* tick = std::get_if<Tick>(&event)) return "tick:" + std::to_string(tick->n);
    return "done:" + std::to_string(std::get<Done>(event).n);
  }

  // Guards seen_ and loopThread_, which the loop thread writes and the test thread reads; it is
  // mutable so the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread::id loopThread_;
  std::atomic<int> views_{0};
};

using Event = FakeApp::Event;
using C = Cmd<Event>;

// Checks every 2 ms until the condition holds or kPatience has passed, and returns false on
// timeout so callers can ASSERT on it.
bool eventually(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A pseudo-terminal: the program gets the slave side, the test plays the terminal on the
// master side and collects everything the program writes.
class ProgramTest : public ::testing::Test {
 public:
  // Bytes written to the master are read by the program from the slave as typed input; a short
  // write fails the test.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 protected:
  // Opens a pseudo-terminal of 24 rows by 80 columns (winsize lists rows first). It records the
  // slave's initial attributes as the cooked state that later checks compare with, and starts
  // collecting output before any program runs.
  void SetUp() override {
    winsize size{24, 80, 0, 0};
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &cooked_), 0);
    reader_ = std::thread([this] { readMaster(); });
  }

  // A program still running is asked to quit with "q", which every app here quits on, before it is
  // joined. The reader stops before the master is closed, and master_ is -1 when a test has
  // already closed it.
  void TearDown() override {
    if (program_.joinable()) {
      type("q");
      program_.join();
    }
    stopReader();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  // The same slave serves as input and output. A zero frame interval lets every change be drawn at
  // once, so tests need not wait for frames.
  ProgramOptions options() const {
    ProgramOptions o;
    o.inputFd = slave_;
    o.outputFd = slave_;
    o.frameInterval = 0ms;
    return o;
  }

  template <class App>
  void start(App& app, ProgramOptions o) {
    // The app is captured by reference and must outlive the thread, which finish() or TearDown()
    // joins; the options are captured by value. Only this thread writes result_, and it is read
    // after the join.
    program_ = std::thread([this, &app, o] { result_ = Program<App>(app, o).run(); });
  }
  template <class App>
  void start(App& app) {
    start(app, options());
  }

  // Call this once per start(); the join is what makes result_ visible to the test thread.
  RuntimeResult finish() {
    program_.join();
    return result_;
  }

  // Sets the window size from the master side; the program sees it at start or after a SIGWINCH.
  void resizeTo(unsigned short cols, unsigned short rows) const {
    winsize size{rows, cols, 0, 0};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // Snapshot of all bytes written so far, copied under the same lock the reader appends under.
  std::string output() const {
    std::lock_guard lock(outputMutex_);
    return output_;
  }
  bool outputHas(std::string_view what) const { return output().find(what) != std::string::npos; }

  // Used by TearDown and by tests that must close the master while no read is in progress.
  void stopReader() {
    stopReading_ = true;
    if (reader_.joinable()) reader_.join();
  }

  // The slave counts as raw when echo, canonical input and signal keys are all off; no other flag
  // is checked.
  bool isRaw() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0;
  }

  // Compares the local, input and output flags with those captured in SetUp, so a pass means the
  // terminal was handed back with the same modes.
  void expectCooked() const {
    termios now{};
    ASSERT_EQ(::tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, cooked_.c_lflag);
    EXPECT_EQ(now.c_iflag, cooked_.c_iflag);
    EXPECT_EQ(now.c_oflag, cooked_.c_oflag);
  }

  int master_ = -1;
  int slave_ = -1;
  termios cooked_{};

 private:
  // The 20 ms poll timeout lets the loop notice stopReading_ soon after it is set. Failed or empty
  // reads are retried rather than ending the loop, because the reader has to run until
  // stopReader().
  void readMaster() {
    char buffer[4096];
    while (!stopReading_) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN)) continue;
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(outputMutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::thread program_;
  RuntimeResult result_;
  std::thread reader_;
  std::atomic<bool> stopReading_{false};
  mutable std::mutex outputMutex_;
  std::string output_;
};

// The size is set before start, so the first event must report 100x30. The focus-report bytes must
// be swallowed because FakeApp's Event has no FocusEvent, "\r" arrives as enter and the two-byte
// Cyrillic letter arrives as one key.
TEST_F(ProgramTest, SizeComesFirstThenKeysInOrder) {
  resizeTo(100, 30);
  FakeApp app;
  start(app);
  // Typing starts only after the first frame, when the terminal is already in raw mode.
  ASSERT_TRUE(eventually([&] { return app.views() > 0; }));
  type("ab");
  type("\x1b[O\x1b[I");  // focus reports reach only an App that takes them
  type("\r");
  type("й");
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  EXPECT_EQ(app.seen(), (std::vector<std::string>{"size:100x30", "key:a", "key:b", "key:enter",
                                                  "key:й", "key:q"}));
}

// After the first frame the slave must be raw and every entry sequence present. After quit the
// cooked attributes are back, and each exit sequence must appear after the last "view".
TEST_F(ProgramTest, TakesTheTerminalAndGivesItBackOnQuit) {
  FakeApp app;
  start(app);
  ASSERT_TRUE(eventually([&] { return outputHas("view"); }));
  EXPECT_TRUE(isRaw());
  for (const char* on : {"\x1b[?1049h", "\x1b[?2004h", "\x1b[?25l", "\x1b[?u"}) {
    EXPECT_TRUE(outputHas(on)) << on;
  }
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  expectCooked();
  // Output arrives asynchronously, so the last exit sequence is awaited before the snapshot is
  // taken.
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[?1049l"); }));
  std::string out = output();
  std::size_t drawn = out.rfind("view");
  for (const char* off : {"\x1b[?1049l", "\x1b[?2004l", "\x1b[?25h"}) {
    std::size_t at = out.rfind(off);
    EXPECT_NE(at, std::string::npos) << off;
    EXPECT_GT(at, drawn) << off;
  }
}

// The program sends the keyboard-flags query first. The test answers that query and then a
// device-attributes reply, and only after both is the flags push expected; its pop must appear
// later.
TEST_F(ProgramTest, KittyKeyboardIsEnabledOnlyWhenTheTerminalAnswers) {
  FakeApp app;
  start(app);
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[?u"); }));
  type("\x1b[?0u\x1b[?62;22c");
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[>1u"); }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[?1049l"); }));
  std::string out = output();
  std::size_t pop = out.find("\x1b[<u");
  ASSERT_NE(pop, std::string::npos);
  // Flags live per screen: popped before leaving the alternate one.
  EXPECT_LT(pop, out.rfind("\x1b[?1049l"));
}

// Shows the terminal's focus in its title; "b" rings, "n" notifies with hostile text.
class AlertingApp {
 public:
  using Event = std::variant<KeyEvent, WindowSizeEvent, FocusEvent>;

  // Focus is recorded before the key checks, so Title() reflects the latest report. "n" sends a
  // notification whose title and body contain escape and control bytes.
  Cmd<Event> Init() { return {}; }
  Cmd<Event> Update(Event event) {
    if (auto* focus = std::get_if<FocusEvent>(&event)) focused_ = focus->focused;
    auto* key = std::get_if<KeyEvent>(&event);
    if (key && key->name == "q") return Cmd<Event>::quit();
    if (key && key->name == "b") return Cmd<Event>::bell();
    if (key && key->name == "n") return Cmd<Event>::notify("Боб\x1b]2;x\x07", "hi\x9b\n!");
    return {};
  }
  std::string View() { return "view"; }
  // The runtime writes this title whenever it changes, and the test waits for each variant in the
  // output.
  std::string Title() const { return focused_ ? "plumo — in" : "(1) plumo — out"; }

 private:
  bool focused_ = true;
};

// Checks the focus-report and title sequences written on entry, a new title after focus is lost,
// and the bell. The notification must be written in two forms with its escape and control bytes
// gone and ';' turned into ',', so its text cannot end or extend the sequence. On exit, focus
// reports stop after the last frame and the title is restored after the last title written.
TEST_F(ProgramTest, FocusReportsTitleBellAndNotifications) {
  AlertingApp app;
  start(app);
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b]2;plumo — in\x1b\\"); }));
  for (const char* on : {"\x1b[?1004h", "\x1b[22;0t"}) EXPECT_TRUE(outputHas(on)) << on;
  type("\x1b[O");
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b]2;(1) plumo — out\x1b\\"); }));
  type("b");
  ASSERT_TRUE(eventually([&] { return outputHas("\a"); }));
  type("n");
  ASSERT_TRUE(eventually(
      [&] { return outputHas("\x1b]777;notify;Боб]2,x;hi !\x1b\\\x1b]9;Боб]2,x: hi !\x1b\\"); }));
  type("\x1b[I");
  // The focused title must be written again after the unfocused one, so its last occurrence lies
  // beyond the first unfocused title.
  ASSERT_TRUE(eventually([&] {
    std::string out = output();
    return out.rfind("\x1b]2;plumo — in\x1b\\") > out.find("(1) plumo — out");
  }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[23;0t"); }));
  std::string out = output();
  EXPECT_GT(out.rfind("\x1b[?1004l"), out.rfind("view"));
  EXPECT_GT(out.rfind("\x1b[23;0t"), out.rfind("\x1b]2;"));
}

// The function of a run command executes off the loop, and the Done{7} it returns must come back
// through Update.
TEST_F(ProgramTest, RunCommandResultComesBackAsAnEvent) {
  FakeApp app;
  app.script = [](const Event& e) {
    auto* key = std::get_if<KeyEvent>(&e);
    if (key && key->name == "r") return C::run([] { return Event(Done{7}); });
    return C();
  };
  start(app);
  type("r");
  ASSERT_TRUE(eventually([&] { return app.saw("done:7"); }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
}

// Init starts a worker that waits on a promise that is only fulfilled at the very end. Later run
// commands must still deliver their events, and quitting must not wait for the blocked worker,
// which keeps its own copy of the shared future.
TEST_F(ProgramTest, BlockedWorkerNeitherHoldsUpOtherCommandsNorTheExit) {
  FakeApp app;
  auto never = std::make_shared<std::promise<void>>();
  std::shared_future<void> forever = never->get_future().share();
  app.init = [forever] {
    return C::run([forever] {
      forever.wait();
      return Event(Done{0});
    });
  };
  app.script = [](const Event& e) {
    auto* key = std::get_if<KeyEvent>(&e);
    if (key && key->name == "r") return C::run([] { return Event(Done{1}); });
    return C();
  };
  start(app);
  type("r");
  ASSERT_TRUE(eventually([&] { return app.saw("done:1"); }));
  type("r");
  ASSERT_TRUE(eventually([&] { return app.seen().size() == 5; }));  // size, r, done, r, done
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  // The blocked worker never reported before the quit.
  EXPECT_FALSE(app.saw("done:0"));
  never->set_value();  // lets the abandoned worker end before the test binary does
}

// Timers armed out of order fire by deadline, so 20, 40 and 60 ms give ticks 1, 2 and 3, and every
// callback must run on the loop thread. The quit batched with tick 4 means only three callbacks
// ever run.
TEST_F(ProgramTest, TimersFireInOrderOnTheLoopThread) {
  FakeApp app;
  std::mutex mutex;
  std::vector<std::thread::id> fireThreads;
  auto tick = [&](int n) {
    return [&, n](std::chrono::system_clock::time_point) {
      std::lock_guard lock(mutex);
      fireThreads.push_back(std::this_thread::get_id());
      return Event(Tick{n});
    };
  };
  // Nothing is typed, so the program ends only through tick 3's quit, and finish() can be called
  // right after start().
  app.init = [&] {
    return C::batch({C::after(60ms, tick(3)), C::after(20ms, tick(1)), C::after(40ms, tick(2))});
  };
  app.script = [&](const Event& e) {
    auto* t = std::get_if<Tick>(&e);
    if (t && t->n == 3) return C::batch({C::after(0ms, tick(4)), C::quit()});
    return C();
  };
  start(app);
  EXPECT_EQ(finish(), std::nullopt);
  // The quit in the batch ends the loop before the zero-delay timer armed with it fires.
  EXPECT_EQ(app.seen(), (std::vector<std::string>{"size:80x24", "tick:1", "tick:2", "tick:3"}));
  std::lock_guard lock(mutex);
  ASSERT_EQ(fireThreads.size(), 3u);
  for (auto id : fireThreads) EXPECT_EQ(id, app.loopThread());
}

// Three zero-delay timers become ready together. With the size event that makes four events, and
// all of them must be drawn by a single View call.
TEST_F(ProgramTest, EventsReadyTogetherShareOneView) {
  FakeApp app;
  app.init = [] {
    auto tick = [](int n) { return [n](auto) { return Event(Tick{n}); }; };
    return C::batch({C::after(0ms, tick(1)), C::after(0ms, tick(2)), C::after(0ms, tick(3))});
  };
  start(app);
  ASSERT_TRUE(eventually([&] { return app.seen().size() == 4; }));
  ASSERT_TRUE(eventually([&] { return app.views() > 0; }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  EXPECT_EQ(app.views(), 1);
}

// Tells the runtime that its ticks change nothing on screen.
class QuietTicksApp : public FakeApp {
 public:
  // Records whether the current event is a Tick before delegating, so ViewChanged() answers for
  // the event just handled.
  Cmd<Event> Update(Event event) {
    quiet_ = std::holds_alternative<Tick>(event);
    return FakeApp::Update(std::move(event));
  }
  bool ViewChanged() const { return !quiet_; }

 private:
  bool quiet_ = false;
};

// Twenty chained 1 ms ticks report no visible change. Only the size event and the final Done draw,
// which gives exactly two views.
TEST_F(ProgramTest, EventsThatChangeNothingDrawnDrawNoFrame) {
  QuietTicksApp app;
  auto tick = [](int n) { return C::after(1ms, [n](auto) { return Event(Tick{n}); }); };
  app.init = [&] { return tick(1); };
  app.script = [&](const Event& e) {
    const Tick* t = std::get_if<Tick>(&e);
    if (!t) return C();
    return t->n < 20 ? tick(t->n + 1) : C::after(1ms, [](auto) { return Event(Done{1}); });
  };
  start(app);
  ASSERT_TRUE(eventually([&] { return app.saw("done:1"); }));
  ASSERT_TRUE(eventually([&] { return app.views() >= 2; }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  EXPECT_EQ(app.views(), 2);  // for the size and for Done
}

// With an hour between frames, only the frame drawn at start may call View; the two keys after it
// are handled without another one.
TEST_F(ProgramTest, ViewWaitsForTheFrameInterval) {
  FakeApp app;
  ProgramOptions o = options();
  o.frameInterval = std::chrono::hours(1);
  start(app, o);
  ASSERT_TRUE(eventually([&] { return app.views() == 1; }));
  type("a");
  type("b");
  ASSERT_TRUE(eventually([&] { return app.seen().size() == 3; }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
  EXPECT_EQ(app.views(), 1);
}

// The size is changed on the master and SIGWINCH is raised in this process, where the program's
// handler runs; the new size must arrive as an event.
TEST_F(ProgramTest, WindowChangeSignalReportsTheNewSize) {
  FakeApp app;
  start(app);
  ASSERT_TRUE(eventually([&] { return app.saw("size:80x24"); }));
  resizeTo(50, 20);
  ::kill(::getpid(), SIGWINCH);
  ASSERT_TRUE(eventually([&] { return app.saw("size:50x20"); }));
  type("q");
  EXPECT_EQ(finish(), std::nullopt);
}

// Closing the master while the program runs must end run() with an error. Which failure is
// reported depends on which call notices first, so any of four is accepted.
TEST_F(ProgramTest, ClosedTerminalEndsRunWithAnError) {
  FakeApp app;
  start(app);
  ASSERT_TRUE(eventually([&] { return app.views() > 0; }));
  stopReader();
  ::close(master_);
  master_ = -1;
  RuntimeResult result = finish();
  ASSERT_TRUE(result.has_value());
  const Failure failure = result->failure;
  EXPECT_TRUE(failure == Failure::terminalClosed || failure == Failure::inputEnded ||
              failure == Failure::inputRead || failure == Failure::output)
      << static_cast<int>(failure);
}

// A pipe is not a terminal, so run() fails before Init and no event is recorded. The program runs
// on the test thread here, so start() and finish() are not used.
TEST_F(ProgramTest, TerminalThatIsNoTerminalIsAnError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FakeApp app;
  ProgramOptions o = options();
  o.inputFd = fds[0];
  EXPECT_TRUE(Program<FakeApp>(app, o).run().has_value());
  EXPECT_TRUE(app.seen().empty());
  ::close(fds[0]);
  ::close(fds[1]);
}

// An exception thrown from Update ends run() with loopThrew and the exception's message. Before
// that, the terminal attributes are restored and the alternate screen is left.
TEST_F(ProgramTest, ExceptionFromUpdateRestoresAndBecomesTheError) {
  FakeApp app;
  app.script = [](const Event& e) -> C {
    auto* key = std::get_if<KeyEvent>(&e);
    if (key && key->name == "x") throw std::runtime_error("сломалось");
    return C();
  };
  start(app);
  type("x");
  EXPECT_EQ(finish(), (RuntimeError{Failure::loopThrew, "сломалось"}));
  expectCooked();
  EXPECT_TRUE(eventually([&] { return outputHas("\x1b[?1049l"); }));
}

// Runs `body` in a child process on the test's pseudo-terminal and returns its wait status.
// The child gets its own process group so that a stop signal really stops it.
template <class Body>
int inChild(Body body, const std::function<void(pid_t)>& whileRunning = {}) {
  // The child gets its own process group, sends standard error to /dev/null and turns core dumps
  // off before running the body; _exit(0) covers a body that returns. The parent runs
  // whileRunning, which may stop and continue the child, before reaping it.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // Quiet: a sanitizer reports the deliberate crashes on standard error.
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    body();
    ::_exit(0);
  }
  if (whileRunning) whileRunning(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Each case stops the child a different way: Ctrl+Z typed into the terminal, or SIGTSTP sent
// directly.
struct SuspendCase {
  const char* name;
  void (*suspend)(const ProgramTest& test, pid_t pid);
};

class ProgramSuspend : public ProgramTest, public ::testing::WithParamInterface<SuspendCase> {};

// The child exits with 1 if run() failed or if Ctrl+Z reached the app as a key, so exit status 0
// shows that the runtime handled the suspend itself. The parent waits for the stop with WUNTRACED,
// checks that the terminal was restored first, then sends SIGCONT and expects the alternate
// screen, a frame and raw mode again.
TEST_P(ProgramSuspend, StopsWithTheTerminalRestoredAndTakesItBackOnContinue) {
  int slave = slave_;
  int status = inChild(
      [slave] {
        FakeApp app;
        ProgramOptions o;
        o.inputFd = o.outputFd = slave;
        auto result = Program<FakeApp>(app, o).run();
        ::_exit(result || app.saw("key:ctrl+z") ? 1 : 0);
      },
      [&](pid_t pid) {
        ASSERT_TRUE(eventually([&] { return outputHas("view"); }));
        GetParam().suspend(*this, pid);
        int stopped = 0;
        ASSERT_EQ(::waitpid(pid, &stopped, WUNTRACED), pid);
        EXPECT_TRUE(WIFSTOPPED(stopped));
        expectCooked();
        // The frame is erased before the alternate screen is left, for terminals without one;
        // focus reports stop and the terminal's own title comes back.
        ASSERT_TRUE(
            eventually([&] { return outputHas("\x1b[?1004l\x1b[23;0t\x1b[H\x1b[2J\x1b[?1049l"); }));
        // Marks where output after the continue begins, so later searches ignore bytes written
        // before the stop.
        std::size_t before = output().size();
        ::kill(pid, SIGCONT);
        ASSERT_TRUE(eventually([&] {
          std::string out = output();
          return out.find("\x1b[?1049h", before) != std::string::npos &&
                 out.find("view", before) != std::string::npos;
        }));
        EXPECT_TRUE(isRaw());
        // Taken back once, not again for the SIGCONT that continued it: a second setup would
        // push terminal state such as the window title twice.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string after = output().substr(before);
        EXPECT_EQ(after.find("\x1b[?1049h"), after.rfind("\x1b[?1049h")) << "entered twice";
        type("q");
      });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, ProgramSuspend,
    ::testing::Values(
        SuspendCase{"CtrlZKey", [](const ProgramTest& test, pid_t) { test.type("\x1a"); }},
        SuspendCase{"StopSignal", [](const ProgramTest&, pid_t pid) { ::kill(pid, SIGTSTP); }}),
    [](const auto& info) { return std::string(info.param.name); });

// die ends the child in one particular way, and signal is the terminating signal expected from it.
struct DeathCase {
  const char* name;
  void (*die)();
  int signal;  // 0: any abnormal end (a sanitizer may report and exit instead)
};

class TerminalRestoreOnDeath : public ProgramTest,
                               public ::testing::WithParamInterface<DeathCase> {};

// The child installs the runtime's signal handling and enters the terminal without running a
// Program, then dies; exit status 2 means that setup failed. Whatever ends it, the slave must be
// back in cooked mode and the exit sequences must have been written.
TEST_P(TerminalRestoreOnDeath, LeavesTheTerminalAsItWas) {
  int slave = slave_;
  auto die = GetParam().die;
  int status = inChild([slave, die] {
    // A launcher such as nohup leaves these ignored, and the program keeps an ignored signal
    // ignored: the case is about a signal that kills.
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) ::signal(sig, SIG_DFL);
    TerminalSignals signals;
    Terminal terminal(slave, slave, true);
    if (signals.install() || terminal.enter()) ::_exit(2);
    die();
  });
  if (GetParam().signal != 0) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  } else {
    // In the case with no fixed signal, any end is accepted except exit status 0, which means no
    // crash, and 2, which means setup failed.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  }
  expectCooked();
  ASSERT_TRUE(eventually([&] { return outputHas("\x1b[?1049l"); }));
  EXPECT_TRUE(outputHas("\x1b[?2004l"));
  EXPECT_TRUE(outputHas("\x1b[?25h"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalRestoreOnDeath,
    ::testing::Values(DeathCase{"Terminate", [] { ::raise(SIGTERM); }, SIGTERM},
                      DeathCase{"Interrupt", [] { ::raise(SIGINT); }, SIGINT},
                      DeathCase{"Hangup", [] { ::raise(SIGHUP); }, SIGHUP},
                      DeathCase{"Quit", [] { ::raise(SIGQUIT); }, SIGQUIT},
                      DeathCase{"Abort", [] { std::abort(); }, SIGABRT},
                      DeathCase{"Segfault", [] { ::raise(SIGSEGV); }, 0},
                      DeathCase{"UncaughtException", [] { std::terminate(); }, SIGABRT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plumo::tui
