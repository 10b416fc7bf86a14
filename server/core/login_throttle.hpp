#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>

namespace plumo::server {

// Slows password guessing: after a few failures for one key (an account, an address, a room),
// each further attempt waits its own turn, twice as long after every failure, up to a cap.
// A success forgets the key.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the attempt for `key` waits before it is checked. Every attempt takes a turn, so
  // that many at once are spread out rather than checked together.
  Clock::duration admit(const std::string& key, Clock::time_point now = Clock::now()) {
    forgetIdle(now);
    Entry& entry = entries_[key];
    const Clock::time_point turn = std::max(now, entry.nextTurn);
    entry.nextTurn = turn + delayAfter(entry.failures);
    entry.lastSeen = turn;
    return turn - now;
  }
  void failed(const std::string& key) { ++entries_[key].failures; }
  void succeeded(const std::string& key) { entries_.erase(key); }

 private:
  static constexpr int kFreeFailures = 3;
  static constexpr auto kMaxDelay = std::chrono::seconds(30);
  static constexpr auto kForgetAfter = std::chrono::minutes(15);

  struct Entry {
    int failures = 0;
    Clock::time_point nextTurn{};
    Clock::time_point lastSeen{};
  };

  static Clock::duration delayAfter(int failures) {
    if (failures < kFreeFailures) return Clock::duration::zero();
    const int doublings = std::min(failures - kFreeFailures, 5);
    return std::min<Clock::duration>(std::chrono::seconds(1) * (1 << doublings), kMaxDelay);
  }

  // Keys not tried for a while are dropped, so the table stays small.
  void forgetIdle(Clock::time_point now) {
    if (entries_.size() < 10000) return;
    std::erase_if(entries_, [&](const auto& e) { return now - e.second.lastSeen > kForgetAfter; });
  }

  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace plumo::server
