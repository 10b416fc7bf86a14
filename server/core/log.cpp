/*
 * Writes log lines with a local-time stamp to standard error; the whole line is built before the
 * lock is taken, so one fwrite per line keeps lines from different threads whole.
 */
#include "core/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace plumo::server {

namespace {

std::string localStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // The trailing space separates the stamp from the text.
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

}  // namespace

void serverLog(std::string_view text) {
  static std::mutex mu;
  std::string line = localStamp();
  line.append(text);
  line.push_back('\n');
  const std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace plumo::server
