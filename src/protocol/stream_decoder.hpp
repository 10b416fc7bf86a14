#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/frame_scanner.hpp"
#include "protocol/message.hpp"

namespace plumo::protocol {

// Reads the server's stream of JSON values into messages, whatever the cut of the reads: a
// value split over many reads, several values in one, any white space or none between them.
// The first error ends the reading for good: there is no resynchronisation.
class StreamDecoder {
 public:
  // A longer message is refused like malformed input, so that a server cannot make the
  // client buffer without bound.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;
  // Decoded messages nest through "messages" and are freed recursively: a bound on nesting
  // keeps a hostile value from exhausting the stack.
  static constexpr std::size_t kMaxNesting = 10000;

  explicit StreamDecoder(std::size_t maxMessageBytes = kMaxMessageBytes)
      : maxMessageBytes_(maxMessageBytes), scanner_(maxMessageBytes, kMaxNesting) {}

  void feed(std::string_view bytes);
  // Changes the byte limit for the messages still to come (a server allows more once the peer
  // has logged in).
  void setMaxMessageBytes(std::size_t bytes);
  // Memory the decoder holds for bytes not yet decoded.
  std::size_t bufferCapacity() const { return buffer_.capacity(); }

  // The next complete message from the bytes fed so far; nothing when more bytes are needed,
  // or once the reading has failed (then error() says why).
  std::optional<Message> next();

  const std::optional<std::string>& error() const { return error_; }

 private:
  std::optional<Message> fail(std::string text);
  std::optional<Message> decodeObject(std::size_t begin, std::size_t end);
  void consume(std::size_t bytes);

  std::string buffer_;
  std::size_t head_ = 0;  // first byte not yet consumed
  std::size_t maxMessageBytes_;
  FrameScanner scanner_;
  std::optional<std::string> error_;
};

}  // namespace plumo::protocol
