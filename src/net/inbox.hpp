#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "protocol/message.hpp"

namespace plumo::net {

// The bounded first-in first-out queue from a connection's reader to the event loop. When it
// is full the reader does not drop messages and does not block: it parks, and the take that
// makes room calls `onRoom` so that reading resumes (TCP flow control slows the server
// meanwhile).
class Inbox {
 public:
  static constexpr std::size_t kCapacity = 64;

  explicit Inbox(std::function<void()> onRoom) : onRoom_(std::move(onRoom)) {}

  // Reader side (one reader). True when a put fits now; otherwise the reader is parked until
  // a take makes room.
  bool hasRoomOrPark();
  void put(protocol::Message msg);
  // Wakes every taker; what is queued can still be taken.
  void close();

  // The next message, waiting as long as it takes; nothing once the queue is closed and
  // drained, on this call and every later one.
  std::optional<protocol::Message> take();
  // The same, giving up (with nothing) after `limit`.
  std::optional<protocol::Message> takeWithin(std::chrono::milliseconds limit);

  // True for exactly one caller, once the queue is closed and drained: the one that reports
  // the end of the connection.
  bool claimClosure();

 private:
  std::optional<protocol::Message> popLocked(std::unique_lock<std::mutex>& lock);

  std::function<void()> onRoom_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<protocol::Message> queue_;
  bool closed_ = false;
  bool readerParked_ = false;
  bool closureClaimed_ = false;
};

}  // namespace plumo::net
