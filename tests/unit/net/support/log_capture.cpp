/*
 * Sends the process-wide log to a file in a fresh temporary folder while the object lives, then
 * reads it back for tests. The file is re-read from the start on each query, so it sees lines
 * written by any thread, in order.
 */
#include "net/support/log_capture.hpp"

#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/log.hpp"

namespace plumo::net::support {

namespace {

// Length of the date-and-time prefix that each log line starts with: 20 characters.
constexpr std::size_t kStampLength = std::string_view("2006/01/02 15:04:05 ").size();

}  // namespace

LogCapture::LogCapture() {
  if (dir_.path().empty()) throw std::runtime_error("no temporary folder");
  path_ = dir_.file("plumo-client.log");
  // openLogFile redirects the process-wide log, and the destructor closes it again.
  if (!openLogFile(path_)) throw std::runtime_error("log file");
}

LogCapture::~LogCapture() {
  closeLogFile();
}

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) {
    // Lines shorter than the prefix are kept whole.
    out.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
  }
  return out;
}

int LogCapture::count(std::string_view fragment) const {
  int n = 0;
  // Counts matching lines, not occurrences, so a line that holds the fragment twice adds 1.
  for (const auto& line : lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

// Polls every 10 ms. The count is checked before the deadline, so a line that is already present
// gives true even with a zero limit.
bool LogCapture::waitFor(std::string_view fragment, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (count(fragment) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace plumo::net::support
