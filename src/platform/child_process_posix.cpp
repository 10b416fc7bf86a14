/*
 * Runs a program found on PATH and collects its standard output, on POSIX systems. findOnPath
 * walks $PATH one colon-separated folder at a time. runCapturingOutput makes a close-on-exec pipe,
 * and spawn gives its write end to the child as standard output, in a new process group. The
 * parent then loops: it checks without blocking whether the child has exited, drains whatever the
 * pipe holds, and polls for at most 20 ms, until the child exits, the deadline passes or the
 * output grows too large. In the last two cases killAndReap ends the whole group.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/child_process.hpp"

extern char** environ;

namespace plumo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Needs both checks: stat rejects folders, which access(X_OK) alone would accept.
bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Owns the read end of the child's output pipe.
struct Fd {
  // Closes the descriptor when it goes out of scope; -1 means it holds none.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// posix_spawn reports failure through its return value, not errno; any nonzero value gives
// nullopt.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& args,
                           int outputFd) {
  std::vector<std::string> argvStrings;
  // argv[0] is the part after the last slash. For example, "/usr/bin/xclip" gives "xclip". When
  // there is no slash, rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
  argvStrings.push_back(std::string(std::string_view(program).substr(program.rfind('/') + 1)));
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 makes a copy of the pipe end that is not close-on-exec, so the child keeps its standard
  // output while the close-on-exec originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Closes every descriptor above standard error in the child, so no other open file of ours leaks
  // into it.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // Default signal handling and an empty mask whatever the calling thread has, and a process
  // group of its own so that a timeout also kills whatever the child started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // A group id of 0 makes the child lead a group whose id equals its pid, which lets kill(-pid)
  // reach it and everything it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  return pid;
}

// waitpid gives 0 while the child is still running. The status is returned only when this exact
// pid was reaped.
std::optional<int> reapIfExited(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid) return status;
  return std::nullopt;
}

void killAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

enum class ReadState { open, eof, overLimit };

// Reads what is available now without blocking.
ReadState drain(int fd, std::string& out, size_t limit) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > limit) return ReadState::overLimit;
      continue;
    }
    if (n == 0) return ReadState::eof;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? ReadState::open : ReadState::eof;
  }
}

}  // namespace

std::optional<std::string> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      std::string candidate = std::string(folder) + "/" + name;
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::optional<std::string> runCapturingOutput(const std::string& program,
                                              const std::vector<std::string>& args,
                                              CaptureLimits limits) {
  int fds[2];
  // Close-on-exec keeps both ends out of every child; the child gets only the dup2 copy.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  Fd readEnd{fds[0]};
  std::optional<pid_t> pid;
  {
    // The parent's write end closes right after spawning. This way the stream ends once the child
    // and its descendants close theirs, instead of never.
    Fd writeEnd{fds[1]};
    pid = spawn(program, args, writeEnd.fd);
  }
  if (!pid) return std::nullopt;
  ::fcntl(readEnd.fd, F_SETFL, O_NONBLOCK);

  const Clock::time_point deadline = Clock::now() + limits.time;
  std::string out;
  ReadState reading = ReadState::open;
  std::optional<int> status;
  for (;;) {
    // A status that has been reaped is kept, since a second waitpid on the same pid would find no
    // child.
    if (!status) status = reapIfExited(*pid);
    if (status) {
      // Whatever it wrote is in the pipe by now; something it started may hold the pipe open
      // for longer, so do not wait for the end of the stream.
      if (reading == ReadState::open) reading = drain(readEnd.fd, out, limits.outputBytes);
      break;
    }
    // Truncated to whole milliseconds, so with 0.4 ms left the count is 0 and the child is killed.
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0 || reading == ReadState::overLimit) {
      killAndReap(*pid);
      return std::nullopt;
    }
    auto wait = std::min(remaining, std::chrono::milliseconds(20));
    // After end of stream, poll would report the hung-up pipe at once and spin, so the loop sleeps
    // instead.
    if (reading == ReadState::eof) {
      std::this_thread::sleep_for(wait);
      continue;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
      reading = drain(readEnd.fd, out, limits.outputBytes);
    }
  }
  if (reading == ReadState::overLimit) return std::nullopt;
  // Only a normal exit with status 0 counts. A child ended by a signal also gives nullopt.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return out;
}

}  // namespace plumo::platform
