#include "platform/log.hpp"

#include <errno.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/log_file.hpp"

namespace plumo {
namespace {

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log that cannot be written is not worth failing over
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Standard error, unless it is a terminal: the full-screen UI draws there and a log line
// would scribble over it.
int fallbackDescriptor() {
  return ::isatty(STDERR_FILENO) ? -1 : STDERR_FILENO;
}

// Each line goes out in one write(2) under the sink's lock, to a descriptor we opened
// ourselves (spdlog's own file sink uses fopen, which follows symbolic links).
class DescriptorSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Takes ownership of `fd`; -1 switches back to the fallback destination.
  void replaceFile(int fd) {
    std::lock_guard lock(mutex_);
    if (fileFd_ >= 0) ::close(fileFd_);
    fileFd_ = fd;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    int fd = fileFd_ >= 0 ? fileFd_ : fallbackDescriptor();
    if (fd < 0) return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    writeAll(fd, line.data(), line.size());
  }

  void flush_() override {}  // nothing is buffered

 private:
  int fileFd_ = -1;
};

struct ProcessLog {
  std::shared_ptr<DescriptorSink> sink = std::make_shared<DescriptorSink>();
  spdlog::logger logger{"plumo", sink};

  ProcessLog() {
    logger.set_pattern("%Y/%m/%d %H:%M:%S %v");
    logger.set_level(spdlog::level::trace);
  }
};

ProcessLog& processLog() {
  // Never destroyed: worker threads may still log while the process exits.
  static ProcessLog* log = new ProcessLog();
  return *log;
}

}  // namespace

bool openLogFile(const std::string& path) {
  int fd = platform::openLogDescriptor(path);
  if (fd < 0) return false;
  processLog().sink->replaceFile(fd);
  return true;
}

void closeLogFile() {
  processLog().sink->replaceFile(-1);
}

void logLine(std::string_view text) {
  processLog().logger.log(spdlog::level::info, spdlog::string_view_t(text.data(), text.size()));
}

}  // namespace plumo
