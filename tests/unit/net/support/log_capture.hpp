#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace plumo::net::support {

// Points the process-wide log at a fresh file for the life of the object and reads it back.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines written so far, without their date and time.
  std::vector<std::string> lines() const;
  int count(std::string_view fragment) const;
  // Waits until a line holds `fragment`; false when none does within `limit`.
  bool waitFor(std::string_view fragment, std::chrono::milliseconds limit) const;

 private:
  test_support::TempDir dir_{"plumo-net"};
  std::string path_;
};

}  // namespace plumo::net::support
