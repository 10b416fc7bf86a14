#pragma once

// HAProxy with the repository's sample configuration (deploy/haproxy.cfg) in front of two
// plumo-server instances, as a child process for the scenarios that run several instances.
// Needs PLUMO_HAPROXY (the program) and PLUMO_HAPROXY_CONFIG.
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <string>

namespace plumo::e2e {

class HaproxyProcess {
 public:
  // Listens on a loopback port that was free a moment before it started; port() is 0 when it
  // could not start (the reason is in log()). `instances` are the instances' addresses.
  HaproxyProcess(const std::filesystem::path& root, const std::array<std::string, 2>& instances);
  ~HaproxyProcess();
  HaproxyProcess(const HaproxyProcess&) = delete;
  HaproxyProcess& operator=(const HaproxyProcess&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const;

 private:
  // Starts HAProxy listening on `port` and waits until it accepts connections there; false
  // when it ended first (another program took the port meanwhile) or did not get so far.
  bool launch(int port, const std::array<std::string, 2>& instances);
  void stop();

  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace plumo::e2e
