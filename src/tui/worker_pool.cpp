#include "tui/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace plumo::tui {

struct WorkerPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::size_t idle = 0;
  bool closing = false;
};

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    state->wake.wait(lock, [&] { return state->closing || !state->jobs.empty(); });
    --state->idle;
    if (state->closing) return;
    std::function<void()> job = std::move(state->jobs.front());
    state->jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job captured goes now, not when the next one arrives
    lock.lock();
  }
}

}  // namespace

WorkerPool::WorkerPool() : state_(std::make_shared<State>()) {}

WorkerPool::~WorkerPool() {
  std::lock_guard lock(state_->mutex);
  state_->closing = true;
  state_->jobs.clear();
  state_->wake.notify_all();
}

void WorkerPool::submit(std::function<void()> job) {
  std::lock_guard lock(state_->mutex);
  state_->jobs.push_back(std::move(job));
  if (state_->jobs.size() <= state_->idle) {
    state_->wake.notify_one();
    return;
  }
  try {
    std::thread([state = state_] { work(state); }).detach();
  } catch (const std::system_error&) {
    // Out of threads: the job waits for a busy worker to come free.
  }
}

}  // namespace plumo::tui
