#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "net/conn.hpp"

namespace plumo::bench {

// A second user on its own connection that sends room messages as fast as the server takes
// them. Its own copies of the messages come back and are read and dropped on a thread, so
// that the server never holds them back for it.
class Flooder {
 public:
  ~Flooder();

  // Registers `login` on the server at `addr` and joins `room`; nullptr, with the reason in
  // `error`, on failure.
  static std::unique_ptr<Flooder> join(std::string_view addr, std::string_view login,
                                       std::string_view room, std::string* error);

  // Sends the texts textFor(first) ... textFor(first + count - 1), in order.
  bool send(std::int64_t first, std::int64_t count);
  static std::string textFor(std::int64_t n);

 private:
  Flooder() = default;
  void drainEchoes();

  std::shared_ptr<net::Conn> conn_;
  std::string room_;
  std::thread drain_;
};

}  // namespace plumo::bench
