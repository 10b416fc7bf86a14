#pragma once

#include <asio/buffer.hpp>
#include <asio/error_code.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::net {

// The text of a failure; nothing means success.
using ErrorText = std::optional<std::string>;

// The client's TLS stream over TCP: OpenSSL on POSIX, Schannel on Windows. It trusts the
// certificates of the PEM text it was made with and nothing else (never the system's store).
// Every operation runs on its io_context's thread, one read and one write at a time.
class TlsStream {
 public:
  using Done = std::function<void(const asio::error_code&, std::size_t)>;

  // Nothing when `caPem` holds no readable certificate.
  static std::unique_ptr<TlsStream> create(asio::io_context& io, std::string_view caPem);
  virtual ~TlsStream() = default;

  // Connects and completes the handshake: TLS 1.2 at least, and the server's certificate
  // valid now, chained to a trusted root and valid for `serverName` as the user wrote it (a
  // name, also sent as SNI, or an IP address). `done` gets the failure's text or nothing.
  virtual void asyncConnect(const asio::ip::tcp::endpoint& endpoint, const std::string& serverName,
                            std::function<void(ErrorText)> done) = 0;
  virtual void asyncReadSome(asio::mutable_buffer buffer, Done done) = 0;
  // Writes the whole buffer.
  virtual void asyncWrite(asio::const_buffer buffer, Done done) = 0;
  // Closes the TCP connection without a TLS goodbye (a stuck peer cannot hold us); what is
  // under way ends with an error.
  virtual asio::error_code close() = 0;
};

}  // namespace plumo::net
