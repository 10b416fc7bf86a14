#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tui/cmd.hpp"

namespace plumo::tui {

// One-shot timers waiting on the loop thread: a heap ordered by due time, then by the order
// in which they were armed.
template <class Event>
class ProgramTimers {
 public:
  using Fire = typename Cmd<Event>::TimerFn;

  void add(Clock::time_point due, Fire fire) {
    entries_.push_back(Entry{due, nextSeq_++, std::move(fire)});
    std::push_heap(entries_.begin(), entries_.end(), Later{});
  }

  std::optional<Clock::time_point> next() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.front().due;
  }

  // The timers due at `now`, earliest first. Timers armed while these fire wait for the
  // next call, so a timer that re-arms itself with no delay cannot starve the loop.
  std::vector<Fire> takeDue(Clock::time_point now) {
    std::vector<Fire> due;
    while (!entries_.empty() && entries_.front().due <= now) {
      std::pop_heap(entries_.begin(), entries_.end(), Later{});
      due.push_back(std::move(entries_.back().fire));
      entries_.pop_back();
    }
    return due;
  }

 private:
  struct Entry {
    Clock::time_point due;
    std::uint64_t seq;
    Fire fire;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };

  std::vector<Entry> entries_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace plumo::tui
