/*
 * Drives one TLS chat connection on an asio io_context. start binds the socket to a chosen source
 * address, connects to a loopback port, turns off Nagle's algorithm, does the client handshake,
 * reports through `ready` and then begins the read loop. Every completion handler holds a
 * shared_ptr to the client, so the object lives while any operation is pending. Reads feed a
 * stream decoder and answer pings in place. Writes go through a queue, so that only one
 * async_write runs at a time. failed_ stops further sends once any step errs.
 */
#include "load_client.hpp"

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include "protocol/encoder.hpp"

namespace plumo::bench {

LoadClient::LoadClient(asio::io_context& io, asio::ssl::context& tls, int index, Handler onMessage)
    : stream_(io, tls), index_(index), onMessage_(std::move(onMessage)) {}

void LoadClient::start(const std::string& source, std::uint16_t port,
                       std::function<void(bool)> ready) {
  auto& socket = stream_.lowest_layer();
  asio::error_code error;
  socket.open(asio::ip::tcp::v4(), error);
  // Port 0 lets the kernel pick the local port while fixing which loopback address the connection
  // comes from.
  if (!error) socket.bind({asio::ip::make_address_v4(source), 0}, error);
  if (error) {
    failed_ = true;
    return ready(false);
  }
  const asio::ip::tcp::endpoint server(asio::ip::address_v4::loopback(), port);
  // shared_from_this requires that the client is already owned by a shared_ptr when start is
  // called.
  socket.async_connect(server, [self = shared_from_this(), ready](const asio::error_code& e) {
    if (e) {
      self->failed_ = true;
      return ready(false);
    }
    self->stream_.lowest_layer().set_option(asio::ip::tcp::no_delay(true));
    self->stream_.async_handshake(asio::ssl::stream_base::client,
                                  [self, ready](const asio::error_code& shaken) {
                                    if (shaken) self->failed_ = true;
                                    ready(!shaken);
                                    // ready runs before the read loop starts, and it runs with
                                    // false when the handshake fails.
                                    if (!shaken) self->read();
                                  });
  });
}

void LoadClient::read() {
  stream_.async_read_some(asio::buffer(buffer_),
                          [self = shared_from_this()](const asio::error_code& e, std::size_t n) {
                            if (e) return self->fail();
                            self->decoder_.feed(std::string_view(self->buffer_.data(), n));
                            // One read may complete several messages or none, so the loop takes
                            // every whole message the decoder holds.
                            while (auto msg = self->decoder_.next()) {
                              if (msg->Type == "ping") {
                                self->send(protocol::Message{.Type = "pong"});
                              } else {
                                self->onMessage_(*self, *msg);
                              }
                            }
                            // A decoder error ends the connection only after the messages decoded
                            // before it have been handled.
                            if (self->decoder_.error()) return self->fail();
                            self->read();
                          });
}

void LoadClient::send(const protocol::Message& msg) {
  if (failed_) return;
  // A write already in flight picks this message up when it completes, through writeNext.
  pending_.push_back(protocol::encode(msg));
  if (!writing_) writeNext();
}

void LoadClient::writeNext() {
  if (pending_.empty() || failed_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  asio::async_write(stream_, asio::buffer(pending_.front()),
                    [self = shared_from_this()](const asio::error_code& e, std::size_t) {
                      if (e) return self->fail();
                      // The front is popped only after its write completes, because the buffer
                      // given to async_write points into it.
                      self->pending_.pop_front();
                      self->writeNext();
                    });
}

void LoadClient::fail() {
  failed_ = true;
  close();
}

void LoadClient::close() {
  asio::error_code ignored;
  // Closing cancels pending reads and writes, whose handlers then see an error and call fail.
  stream_.lowest_layer().close(ignored);
}

}  // namespace plumo::bench
