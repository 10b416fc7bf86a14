/*
 * Starts HAProxy as a child process on a loopback port that was free just before, and passes it
 * its listen address and the two instance addresses through environment variables. It then waits
 * until that port accepts connections. Up to three ports are tried, since another program may take
 * a port between the probe and HAProxy binding it. HAProxy's output is appended to haproxy.log
 * under the given folder, and log() reads it back. stop() ends the child with SIGTERM, then with
 * SIGKILL after five seconds, and the destructor calls it.
 */
#include "haproxy_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "read_file.hpp"

extern char** environ;

namespace plumo::e2e {

namespace {

using namespace std::chrono_literals;

constexpr int kAttempts = 3;
constexpr auto kStartTimeout = 10s;
constexpr auto kStopTimeout = 5s;
constexpr auto kPollPeriod = 50ms;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A loopback port nobody listens on now; 0 when the system gives none.
int freePort() {
  // Binding to port 0 makes the kernel choose a port, which getsockname then reports. The socket
  // is closed at once, so the port is free only until someone else takes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A successful connect means something listens on the port; the connection is closed straight
// away.
bool accepting(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = loopback(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

HaproxyProcess::HaproxyProcess(const std::filesystem::path& root,
                               const std::array<std::string, 2>& instances)
    : log_(root / "haproxy.log") {
  for (int attempt = 0; attempt < kAttempts && port_ == 0; ++attempt) {
    const int port = freePort();
    if (port != 0 && launch(port, instances)) port_ = port;
  }
}

HaproxyProcess::~HaproxyProcess() {
  stop();
}

std::string HaproxyProcess::log() const {
  return readFile(log_);
}

bool HaproxyProcess::launch(int port, const std::array<std::string, 2>& instances) {
  // Made before the fork: the child only redirects its output and runs the program.
  std::vector<std::string> settings = {"PLUMO_LB_ADDR=127.0.0.1:" + std::to_string(port),
                                       "PLUMO_INSTANCE_1=" + instances[0],
                                       "PLUMO_INSTANCE_2=" + instances[1]};
  std::vector<char*> env;
  for (std::string& setting : settings) env.push_back(setting.data());
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.push_back(nullptr);
  const char* argv[] = {PLUMO_HAPROXY, "-db", "-f", PLUMO_HAPROXY_CONFIG, nullptr};
  // Kept so the child can tell whether the test died before PR_SET_PDEATHSIG was set, since in
  // that case it would never get the signal.
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // HAProxy goes with the test even when the test is killed before its teardown.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execve(PLUMO_HAPROXY, const_cast<char* const*>(argv), env.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // waitpid has reaped a child that already ended, so pid_ is cleared to keep stop() from
    // signalling that id again.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (accepting(port)) return true;
    std::this_thread::sleep_for(kPollPeriod);
  }
  stop();
  return false;
}

void HaproxyProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  // 0 means the child still runs; a reaped child's id or -1 ends the loop.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
  pid_ = -1;
}

}  // namespace plumo::e2e
