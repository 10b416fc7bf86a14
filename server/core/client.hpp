#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/chat_store.hpp"
#include "core/rate_limit.hpp"
#include "core/transport.hpp"

namespace plumo::server {

// The chat rules' record of one connection.
struct Client {
  Client(std::shared_ptr<Transport> link, const RateLimits& limits)
      : transport(std::move(link)),
        messages(limits.messages),
        historyRequests(limits.historyRequests),
        roomCreations(limits.roomCreations),
        roomLists(limits.roomLists) {}

  bool loggedIn() const { return userId != 0; }

  std::shared_ptr<Transport> transport;
  bool greeted = false;  // an acceptable first message has arrived
  UserId userId = 0;     // 0 until logged in
  std::string login;
  std::string display;
  RoomId roomId = 0;  // the room the user is in now; 0 for none
  // The newest message of the history sent on entering the room: it is not sent again live.
  std::int64_t seenUpTo = 0;
  int unansweredPings = 0;
  std::chrono::steady_clock::time_point typingForwardedAt{};
  TokenBucket messages;
  TokenBucket historyRequests;
  TokenBucket roomCreations;
  TokenBucket roomLists;
  // Set while a newer login of the same user waits to learn whether this session is alive.
  std::function<void()> onPong;
  bool gone = false;  // disconnected: work that finishes later leaves it alone
};

using ClientPtr = std::shared_ptr<Client>;

}  // namespace plumo::server
