#pragma once

#include <algorithm>
#include <chrono>

namespace plumo::server {

// How often something may happen: `perSecond` on average, up to `burst` at once.
struct Rate {
  double perSecond = 1;
  double burst = 1;
};

// A token bucket: full at first, refilled at the rate, one token per event.
class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TokenBucket(Rate rate = {}) : rate_(rate), tokens_(rate.burst) {}

  // Takes a token if one is there: false when the event comes too soon.
  bool take(Clock::time_point now = Clock::now()) {
    tokens_ = tokensAt(now);
    last_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }
  // Full again: nothing is remembered against the holder.
  bool full(Clock::time_point now = Clock::now()) const { return tokensAt(now) >= rate_.burst; }

 private:
  double tokensAt(Clock::time_point now) const {
    if (last_ == Clock::time_point{}) return tokens_;
    const double seconds = std::chrono::duration<double>(now - last_).count();
    return std::min(rate_.burst, tokens_ + seconds * rate_.perSecond);
  }

  Rate rate_;
  double tokens_;
  Clock::time_point last_{};
};

// What one user, or one address, may do how often.
struct RateLimits {
  Rate messages{10, 30};         // room and direct messages of a user
  Rate historyRequests{5, 20};   // history pages of a user
  Rate roomCreations{0.2, 5};    // rooms a user creates
  Rate roomLists{1, 5};          // room lists a user asks for
  Rate registrations{0.2, 20};   // accounts registered from one address
  Rate recoveries{1.0 / 60, 3};  // recovery letters asked for from one address
};

}  // namespace plumo::server
