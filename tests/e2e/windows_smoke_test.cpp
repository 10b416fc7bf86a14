// plumo.exe, the Windows build, under wine inside tmux against plumo-server built for Linux:
// registration through the screens, a new room, a message that a user on Linux receives and
// one back, and an exit that gives the terminal back as it was.
//
// The program's output goes through a pipe (`wine plumo.exe | cat`): wine's console host
// garbles escape sequences, while the bytes through the pipe reach tmux intact and the keys
// still come in as console input records. The server presents the certificate of the Windows
// build's development CA, the one plumo.exe has built in; the user on Linux trusts that CA too.
//
// Needs PLUMO_WINDOWS_BUILD, the folder of the Windows build; `make windows-smoke` runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/conn.hpp"
#include "platform/log.hpp"
#include "read_file.hpp"
#include "server_process.hpp"

extern char** environ;

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Local steps: a screen drawn after a key, under load on two cores.
constexpr auto kScreenTimeout = 30s;
// Steps that wait for plumo-server as well (dialling, bcrypt on both sides).
constexpr auto kServerTimeout = 60s;
// A new wine prefix is made on the first run: about ten seconds on a quiet machine.
constexpr auto kWineStartLimit = "240";
// The program's last resort: wine is ended after this long, should the test itself be killed.
constexpr auto kProgramLimit = "300";

constexpr std::string_view kPassword = "secret1";
constexpr std::string_view kRoom = "общая";
constexpr std::string_view kEnded = "plumo.exe has ended";

// Runs a program to its end with its output and errors in `out` (input: /dev/null); gives its
// exit status, or -1 when it could not be started. The output goes to a file rather than a
// pipe: programs wine starts on the side keep inherited descriptors open after it ends.
int run(const std::vector<std::string>& argv, const fs::path& out) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A tmux server of the test's own (its socket in the test's folder) with one window, killed
// with what runs in it when the test ends. Should the test itself be killed, the time limits
// of the window's command end it.
class Tmux {
 public:
  explicit Tmux(fs::path folder) : folder_(std::move(folder)) {}
  ~Tmux() { tmux({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // `command` runs in sh, whatever the user's shell.
  bool start(const std::string& command, int cols, int rows) {
    return tmux({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows),
                 "/bin/sh", "-c", command}) == 0;
  }
  std::string screen() const {
    tmux({"capture-pane", "-p"});
    return readFile(output());
  }
  // A tmux format of the pane ("#{alternate_on}").
  std::string pane(const std::string& format) const {
    tmux({"display-message", "-p", format});
    std::string text = readFile(output());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Keys by tmux's names ("Enter", "BTab", "Left").
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }
  void type(std::string_view utf8) const { tmux({"send-keys", "-l", std::string(utf8)}); }
  bool waitFor(std::string_view text, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(200ms);
    }
    return true;
  }

 private:
  fs::path output() const { return folder_ / "tmux.out"; }
  int tmux(std::vector<std::string> args) const {
    args.insert(args.begin(),
                {"tmux", "-u", "-S", (folder_ / "tmux.socket").string(), "-f", "/dev/null"});
    return run(args, output());
  }

  fs::path folder_;
};

// The next message of `type` from the server, skipping the rest; nothing when none came.
std::optional<protocol::Message> skipTo(net::Conn& conn, std::string_view type) {
  while (std::optional<protocol::Message> msg = conn.nextWithin(kServerTimeout)) {
    if (msg->Type == type) return msg;
  }
  return std::nullopt;
}

// Waits for a list of the room's members that leaves `login` out.
bool sawLeave(net::Conn& conn, std::string_view login) {
  while (std::optional<protocol::Message> members = skipTo(conn, "members")) {
    if (std::none_of(members->MemberList.begin(), members->MemberList.end(),
                     [&](const protocol::Member& m) { return m.Login == login; })) {
      return true;
    }
  }
  return false;
}

class WindowsSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("PLUMO_WINDOWS_BUILD");
    ASSERT_NE(build, nullptr) << "PLUMO_WINDOWS_BUILD: the folder of the Windows build";
    windows_ = build;
    exe_ = windows_ / "plumo.exe";
    ASSERT_TRUE(fs::exists(exe_)) << exe_;
    ASSERT_FALSE(root_.path().empty());
    const fs::path certs = windows_ / "certs";
    // Given after the defaults, these replace the Linux build's certificate.
    server_ = std::make_unique<ServerProcess>(
        root_.path(), 0,
        std::vector<std::string>{"-cert", (certs / "localhost.pem").string(), "-key",
                                 (certs / "localhost.key").string()});
    ASSERT_NE(server_->port(), 0) << server_->log();
    windowsCa_ = readFile(certs / "dev-ca.pem");
    ASSERT_NE(windowsCa_.find("BEGIN CERTIFICATE"), std::string::npos);
    // The connection layer's lines, of the user on Linux, stay out of the test's output.
    openLogFile((root_.path() / "linux-user.log").string());
  }

  void TearDown() override {
    closeLogFile();
    tmux_.reset();
    // Should the program have outlived its window, the prefix's server ends what is left.
    if (!fs::exists(root_.path() / "status")) {
      run({"env", "WINEPREFIX=" + prefix().string(), "wineserver", "-k"}, root_.path() / "kill");
    }
  }

  fs::path prefix() const { return windows_ / "wine-smoke"; }

  // plumo.exe in tmux with its output through a pipe; when it ends, its exit status goes to
  // "status" and the terminal's modes before and after to "stty.before" and "stty.after".
  // A Ctrl+C in the terminal sends SIGINT to everything in the window: the pipe's reader
  // ignores it, so that the program's last output still reaches tmux, and the shell outlives it
  // (a handler, not ignoring it, which the program would inherit).
  void startPlumo() {
    ASSERT_NO_FATAL_FAILURE(warmUpWine());
    const fs::path dir = root_.path();
    const std::string program = quoted(PLUMO_WINE_RUN) + " " + quoted(prefix().string()) + " " +
                                quoted(exe_.string()) + " -profile-dir " +
                                quoted((dir / "profile").string()) + " -addr " + server_->address();
    const std::string command = "trap : INT; cd " + quoted(dir.string()) +
                                " && export LC_ALL=C.UTF-8 && stty -g >stty.before; " +
                                "{ timeout --foreground " + kProgramLimit + " " + program +
                                "; echo $? >status; } | " +
                                "(trap '' INT; exec cat); stty -g >stty.after; echo '" +
                                std::string(kEnded) + "'; sleep 120";
    tmux_ = std::make_unique<Tmux>(dir);
    ASSERT_TRUE(tmux_->start(command, 100, 30));
  }

  // The wine prefix made (on the first run) and its server started, so that the program in
  // tmux starts at once; the usage text comes back through the pipe.
  void warmUpWine() {
    const fs::path usage = root_.path() / "usage";
    const int status =
        run({"timeout", kWineStartLimit, PLUMO_WINE_RUN, prefix().string(), exe_.string(), "-h"},
            usage);
    ASSERT_EQ(status, 0) << readFile(usage);
    ASSERT_NE(readFile(usage).find("-profile-dir"), std::string::npos) << readFile(usage);
  }

  // Once the program has ended: the terminal's modes as they were, the main screen back and the
  // cursor shown.
  void expectTerminalGivenBack() {
    ASSERT_TRUE(tmux_->waitFor(kEnded, kScreenTimeout)) << tmux_->screen();
    const fs::path dir = root_.path();
    EXPECT_EQ(readFile(dir / "stty.after"), readFile(dir / "stty.before"));
    EXPECT_EQ(tmux_->pane("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}"),
              "0 1 0 0");
  }

  test_support::TempDir root_{"plumo-windows-smoke"};
  fs::path windows_;
  fs::path exe_;
  std::string windowsCa_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(WindowsSmoke, RegistersChatsWithALinuxUserAndQuits) {
  ASSERT_NO_FATAL_FAILURE(startPlumo());
  Tmux& win = *tmux_;

  // Registration through the menu and the form; the server's address came with -addr.
  ASSERT_TRUE(win.waitFor("Регистрация", kScreenTimeout)) << win.screen();
  win.keys({"Enter"});
  ASSERT_TRUE(win.waitFor("Сервер:", kScreenTimeout)) << win.screen();
  ASSERT_TRUE(win.waitFor(server_->address(), kScreenTimeout)) << win.screen();
  win.type("винтик");
  win.keys({"Down"});
  win.type("Шпунтик");
  win.keys({"Down"});
  win.type("vintik@example.com");
  win.keys({"Down", "Down"});
  win.type(kPassword);
  ASSERT_TRUE(win.waitFor("*******", kScreenTimeout)) << win.screen();
  win.keys({"Enter"});
  ASSERT_TRUE(win.waitFor("Привет, Шпунтик!", kServerTimeout)) << win.screen();

  // Footer: "Войти в комнату", "Мои комнаты", "Добавить комнату".
  win.keys({"Right", "Right", "Enter"});
  ASSERT_TRUE(win.waitFor("Создать комнату", kScreenTimeout)) << win.screen();
  win.type(kRoom);
  win.keys({"Enter"});
  ASSERT_TRUE(win.waitFor("вы вошли в комнату \"общая\"", kServerTimeout)) << win.screen();

  // A user on Linux enters the room over the connection layer.
  net::Dialed linuxUser = net::dialTrusting(server_->address(), windowsCa_);
  ASSERT_TRUE(linuxUser.conn) << linuxUser.error.value_or("");
  net::Send(linuxUser.conn, {.Type = "auth",
                             .Login = "linux",
                             .DisplayName = "Линуксоид",
                             .Email = "linux@example.com",
                             .Password = std::string(kPassword)});
  ASSERT_TRUE(skipTo(*linuxUser.conn, "register_ok"));
  net::Send(linuxUser.conn, {.Type = "join_room", .Room = std::string(kRoom)});
  ASSERT_TRUE(skipTo(*linuxUser.conn, "history"));

  win.keys({"Tab"});  // footer -> input
  win.type("привет из Windows");
  win.keys({"Enter"});
  const std::optional<protocol::Message> said = skipTo(*linuxUser.conn, "room_msg");
  ASSERT_TRUE(said) << win.screen();
  EXPECT_EQ(said->Text, "привет из Windows");
  EXPECT_EQ(said->From, "винтик");
  EXPECT_EQ(said->Display, "Шпунтик");

  net::Send(linuxUser.conn,
            {.Type = "room_msg", .Room = std::string(kRoom), .Text = "ответ с Linux"});
  EXPECT_TRUE(win.waitFor("Линуксоид: ответ с Linux", kServerTimeout)) << win.screen();

  // Input -> footer (still on "Добавить комнату"), three to the left wraps to "Выход": back in
  // the menu, where "q" ends the program.
  win.keys({"BTab", "Left", "Left", "Left", "Enter"});
  ASSERT_TRUE(win.waitFor("Настройки", kScreenTimeout)) << win.screen();
  EXPECT_TRUE(sawLeave(*linuxUser.conn, "винтик"));
  win.keys({"q"});
  ASSERT_NO_FATAL_FAILURE(expectTerminalGivenBack());
  EXPECT_EQ(readFile(root_.path() / "status"), "0\n");
  net::Close(linuxUser.conn);
}

// Wine turns Ctrl+C in the terminal into a console Ctrl+C event rather than a key (Windows
// itself gives the key): the program ends from any screen, the registration form here, and the
// console is given back by the event's handler.
TEST_F(WindowsSmoke, CtrlCInTheTerminalEndsItAndGivesTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(startPlumo());
  Tmux& win = *tmux_;
  ASSERT_TRUE(win.waitFor("Регистрация", kScreenTimeout)) << win.screen();
  win.keys({"Enter"});
  ASSERT_TRUE(win.waitFor("Сервер:", kScreenTimeout)) << win.screen();
  win.keys({"C-c"});
  ASSERT_NO_FATAL_FAILURE(expectTerminalGivenBack());
}

}  // namespace
}  // namespace plumo::e2e
