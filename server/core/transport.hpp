#pragma once

#include <memory>
#include <string>

namespace plumo::server {

// One client's connection as the chat rules see it. Implemented over TLS by the network layer
// and by a recording fake in tests.
class Transport {
 public:
  virtual ~Transport() = default;

  // Queues one encoded message for writing. A client whose queue overflows is disconnected, so
  // that a slow reader cannot hold up anybody else.
  virtual void deliver(std::shared_ptr<const std::string> frame) = 0;
  // Closes the connection once everything queued has been written.
  virtual void hangUp() = 0;
  // Closes the connection at once, dropping what is queued.
  virtual void disconnect() = 0;
  // While held, no further message of this client is handed over: a request whose answer is
  // worked out off the network thread is answered before the next request is looked at.
  virtual void holdInput(bool held) = 0;
  // The client has logged in: the limits for a connection that has not are lifted.
  virtual void loggedIn() = 0;
  // The peer's network address, without the port: what limits per address are kept for.
  virtual const std::string& peerAddress() const = 0;
};

}  // namespace plumo::server
