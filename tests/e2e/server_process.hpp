#pragma once

// plumo-server as a child process for end-to-end scenarios, and the temporary folder they run
// in. Needs PLUMO_SERVER_BINARY, PLUMO_DEV_CERT and PLUMO_DEV_KEY.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "read_file.hpp"
#include "support/temp_dir.hpp"

namespace plumo::e2e {

using test_support::TempDir;

// The port in the server's start-up line ("... (port N)"), or 0 while the log has none. Compiled
// once in server_process.cpp (library e2e_server_process) rather than in every scenario: std::regex
// is slow to compile.
int listeningPort(const std::string& log);

// plumo-server on a loopback port the system picks; its log goes to a file, where the port
// is read from the start-up line. Its standard input is a pipe for operator commands.
class ServerProcess {
 public:
  // `port` 0 lets the system pick one; a given port lets a server come back where it was.
  // `flags` are passed on after the address, folder and certificate.
  explicit ServerProcess(const std::filesystem::path& root, int port = 0,
                         const std::vector<std::string>& flags = {})
      : data_(root / "server-data"),
        log_(root / "server.log"),
        listen_("127.0.0.1:" + std::to_string(port)) {
    int console[2] = {-1, -1};
    const bool piped = ::pipe2(console, O_CLOEXEC) == 0;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server goes with the test even when the test is killed before its teardown.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = piped ? console[0] : ::open("/dev/null", O_RDONLY);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      std::vector<const char*> argv{PLUMO_SERVER_BINARY, "-addr", listen_.c_str(), "-data",
                                    data_.c_str(),       "-cert", PLUMO_DEV_CERT,  "-key",
                                    PLUMO_DEV_KEY};
      for (const std::string& flag : flags) argv.push_back(flag.c_str());
      argv.push_back(nullptr);
      ::execv(PLUMO_SERVER_BINARY, const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    if (piped) {
      ::close(console[0]);
      console_ = console[1];
    }
    for (int attempt = 0; attempt < 200 && port_ == 0; ++attempt) {
      port_ = listeningPort(readFile(log_));
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ServerProcess() {
    if (console_ >= 0) ::close(console_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Ends the server the way a crash would: SIGKILL, no goodbye to its clients. The data
  // folder stays for a server started again on the same root and port.
  void crash() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string log() const { return readFile(log_); }
  std::string outbox() const { return readFile(data_ / "outbox.log"); }
  // An operator command line ("close ROOM", "open ROOM") on the server's standard input.
  bool command(std::string_view line) const {
    const std::string text = std::string(line) + "\n";
    return console_ >= 0 &&
           ::write(console_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

 private:
  std::filesystem::path data_;
  std::filesystem::path log_;
  std::string listen_;
  pid_t pid_ = -1;
  int port_ = 0;
  int console_ = -1;
};

}  // namespace plumo::e2e
