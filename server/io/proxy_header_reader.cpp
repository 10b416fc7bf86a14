/*
 * Runs the PROXY handshake for one connection from a balancer as a chain of asynchronous steps:
 * wait until readable, peek at the first bytes, read the 16 fixed bytes, then read the rest and
 * hand the socket on. Each callback holds a shared pointer to the reader, so the reader lives
 * until its last pending wait ends. A deadline armed in start closes the socket if the chain has
 * not finished, which makes any pending read fail; cancel and drop end in the same close.
 */
#include "io/proxy_header_reader.hpp"

#include <asio/read.hpp>
#include <chrono>

#include "core/log.hpp"
#include "io/proxy_header.hpp"

namespace plumo::server {

namespace {

// A balancer sends its header at once; a connection that stays silent is not kept.
constexpr auto kHeaderLimit = std::chrono::seconds(5);
// A header that came in part is looked at again after this.
constexpr auto kPartPause = std::chrono::milliseconds(10);

}  // namespace

ProxyHeaderReader::ProxyHeaderReader(asio::ip::tcp::socket socket, asio::ip::tcp::endpoint balancer)
    : socket_(std::move(socket)),
      balancer_(std::move(balancer)),
      deadline_(socket_.get_executor()),
      pause_(socket_.get_executor()),
      header_(kProxyHeaderStartBytes) {}

void ProxyHeaderReader::start(Admit admit) {
  // Stored before the first wait so that finish can call it.
  admit_ = std::move(admit);
  deadline_.expires_after(kHeaderLimit);
  deadline_.async_wait([self = shared_from_this()](const asio::error_code& error) {
    // Fires only if finish or drop did not cancel it first; the close then fails the pending read,
    // and that drop logs nothing because the socket is already closed.
    if (!error) self->cancel();
  });
  awaitFirstBytes();
}

void ProxyHeaderReader::cancel() {
  asio::error_code ignored;
  pause_.cancel();
  socket_.close(ignored);
}

void ProxyHeaderReader::awaitFirstBytes() {
  // Waits for readability without consuming anything.
  socket_.async_wait(asio::socket_base::wait_read,
                     [self = shared_from_this()](const asio::error_code& error) {
                       if (error) return self->drop("no first byte");
                       self->lookAtFirstBytes();
                     });
}

// Peeks, so that a connection without a header reaches TLS with every byte it sent.
void ProxyHeaderReader::lookAtFirstBytes() {
  asio::error_code error;
  const std::size_t seen =
      socket_.receive(asio::buffer(header_), asio::socket_base::message_peek, error);
  // A readable socket with nothing to peek was closed by the peer, as a health check does; it is
  // closed here without a log line.
  if (error || seen == 0) return cancel();
  const std::span<const unsigned char> start(header_.data(), seen);
  // Bytes that cannot begin a header are left unread, and the connection is handed on as the
  // balancer's own.
  if (!mayStartProxyHeader(start)) return finish(balancer_);
  // All 16 fixed bytes are there: only now are they consumed.
  if (seen == header_.size()) return readHeader();
  // Fewer than 16 bytes, matching so far: the socket stays readable, so waiting again at once
  // would spin; the pause lets more bytes arrive before the next peek.
  pause_.expires_after(kPartPause);
  pause_.async_wait([self = shared_from_this()](const asio::error_code& waitError) {
    if (!waitError) self->awaitFirstBytes();
  });
}

void ProxyHeaderReader::readHeader() {
  asio::async_read(socket_, asio::buffer(header_),
                   [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                     if (error) return self->drop("a cut PROXY header");
                     const auto length = proxyHeaderLength(self->header_);
                     if (!length) return self->drop("not a PROXY protocol version 2 header");
                     self->readRest(*length);
                   });
}

void ProxyHeaderReader::readRest(std::size_t length) {
  header_.resize(length);
  // resize keeps the 16 bytes already read, so only the body is read, in after them.
  const auto rest = asio::buffer(header_) + kProxyHeaderStartBytes;
  asio::async_read(socket_, rest,
                   [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                     if (error) return self->drop("a cut PROXY header");
                     const auto header = parseProxyHeader(self->header_);
                     if (!header) return self->drop("a malformed PROXY header");
                     // A header naming no client (LOCAL, or a family other than TCP) admits the
                     // connection as the balancer's own.
                     self->finish(header->client.value_or(self->balancer_));
                   });
}

void ProxyHeaderReader::finish(asio::ip::tcp::endpoint client) {
  // Cancelled first, so its callback sees an error and does not close the socket just handed on.
  deadline_.cancel();
  admit_(std::move(socket_), client);
}

void ProxyHeaderReader::drop(const char* why) {
  deadline_.cancel();
  // A socket already closed by cancel or by the deadline is not logged again.
  if (socket_.is_open()) {
    serverLogf("[session] {}:{} from the balancer closed: {}", balancer_.address().to_string(),
               balancer_.port(), why);
  }
  cancel();
}

}  // namespace plumo::server
