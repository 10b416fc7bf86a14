#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "tui/runtime_error.hpp"

namespace plumo::tui {

// Wakes the loop's thread from its wait when other threads hand it work: on POSIX a pipe whose
// read end poll(2) watches, on Windows an event object.
class LoopWake {
 public:
  LoopWake();
  ~LoopWake();
  LoopWake(const LoopWake&) = delete;
  LoopWake& operator=(const LoopWake&) = delete;

  bool valid() const { return waitable_ != kNone; }
  // What the session waits on: the pipe's read end, or the event's handle.
  std::intptr_t waitable() const { return waitable_; }
  void notify() const;
  // Unsignals it so that the next wait waits again.
  void drain() const;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t waitable_ = kNone;
  std::intptr_t notifier_ = kNone;
};

// Events that worker threads hand back to the loop. Shared by the loop and every job, so a
// job that finishes after the loop has ended still has somewhere to put its event (which is
// then dropped).
template <class Event>
class WorkerResults {
 public:
  static std::shared_ptr<WorkerResults> create() { return std::make_shared<WorkerResults>(); }

  bool valid() const { return wake_.valid(); }
  const LoopWake& wake() const { return wake_; }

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
  LoopWake wake_;
  std::mutex mutex_;
  std::deque<Event> events_;
  RuntimeResult error_;
  bool closed_ = false;
};

}  // namespace plumo::tui
