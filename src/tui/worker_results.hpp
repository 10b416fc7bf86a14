#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "tui/runtime_error.hpp"

namespace plumo::tui {

// A pipe whose read end becomes readable when notify() was called, so that a thread waiting
// in poll(2) notices work handed to it by other threads.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool valid() const { return readFd_ >= 0; }
  int readFd() const { return readFd_; }
  void notify() const;
  // Empties the pipe so that the next poll waits again.
  void drain() const;

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

// Events that worker threads hand back to the loop. Shared by the loop and every job, so a
// job that finishes after the loop has ended still has somewhere to put its event (which is
// then dropped).
template <class Event>
class WorkerResults {
 public:
  static std::shared_ptr<WorkerResults> create() { return std::make_shared<WorkerResults>(); }

  bool valid() const { return wake_.valid(); }
  int readFd() const { return wake_.readFd(); }

  void push(Event event) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      events_.push_back(std::move(event));
    }
    wake_.notify();
  }

  // A job failed in a way no event can express; the loop ends with this error.
  void fail(RuntimeError error) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || error_) return;
      error_ = std::move(error);
    }
    wake_.notify();
  }

  std::deque<Event> takeEvents() {
    wake_.drain();
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

  RuntimeResult error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    events_.clear();
  }

 private:
  WakePipe wake_;
  std::mutex mutex_;
  std::deque<Event> events_;
  RuntimeResult error_;
  bool closed_ = false;
};

}  // namespace plumo::tui
