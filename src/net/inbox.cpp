/*
 * Implements the Inbox with one mutex guarding the deque and its flags, and one condition variable
 * that put and close signal. The reader calls hasRoomOrPark before each put. Parking sets
 * readerParked_, and the first pop after that clears it and calls onRoom_ outside the lock, so one
 * resume follows each park.
 */
#include "net/inbox.hpp"

namespace plumo::net {

bool Inbox::hasRoomOrPark() {
  std::lock_guard lock(mu_);
  // Recomputed on every check: with 64 queued the reader parks, with 63 it may put one more.
  readerParked_ = queue_.size() >= kCapacity;
  return !readerParked_;
}

void Inbox::put(protocol::Message msg) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(msg));
  }
  changed_.notify_one();
}

void Inbox::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<protocol::Message> Inbox::take() {
  std::unique_lock lock(mu_);
  // Wakes on a message or on close; a queue that is closed and empty yields nothing.
  changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
  return popLocked(lock);
}

std::optional<protocol::Message> Inbox::takeWithin(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, limit, [&] { return !queue_.empty() || closed_; });
  return popLocked(lock);
}

std::optional<protocol::Message> Inbox::popLocked(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return std::nullopt;
  protocol::Message msg = std::move(queue_.front());
  queue_.pop_front();
  const bool resumeReader = readerParked_;
  readerParked_ = false;
  // Unlocked before onRoom_, so the callback runs without holding mu_.
  lock.unlock();
  if (resumeReader) onRoom_();
  return msg;
}

bool Inbox::claimClosure() {
  std::lock_guard lock(mu_);
  // Refused while messages remain, so the end is claimed only after the last one has been taken.
  if (!closed_ || !queue_.empty() || closureClaimed_) return false;
  closureClaimed_ = true;
  return true;
}

}  // namespace plumo::net
