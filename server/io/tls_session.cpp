#include "io/tls_session.hpp"

#include <asio/post.hpp>
#include <asio/write.hpp>
#include <chrono>

#include "core/log.hpp"
#include "protocol/encoder.hpp"

namespace plumo::server {

namespace {

// A peer that connects but never completes the handshake is not kept waiting for ever.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);
// After the last write of a closing connection, how long the peer has to read it and close.
constexpr auto kLingerLimit = std::chrono::seconds(2);

std::string describe(const asio::ip::tcp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

TlsSession::TlsSession(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint& client,
                       asio::ssl::context& tls, ChatService& service, const SessionLimits& limits,
                       std::shared_ptr<void> slot, std::optional<protocol::Message> refusal)
    : stream_(std::move(socket), tls),
      timer_(stream_.get_executor()),
      loginTimer_(stream_.get_executor()),
      service_(service),
      limits_(limits),
      slot_(std::move(slot)),
      refusal_(std::move(refusal)),
      peer_(describe(client)),
      address_(client.address().to_string()),
      decoder_(limits.preLoginMessageBytes) {}

void TlsSession::start() {
  timer_.expires_after(kHandshakeLimit);
  timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
    if (!error) self->closeSocket();
  });
  stream_.async_handshake(
      asio::ssl::stream_base::server,
      [self = shared_from_this()](const asio::error_code& error) { self->onHandshake(error); });
}

void TlsSession::onHandshake(const asio::error_code& error) {
  timer_.cancel();
  if (error) {
    serverLogf("[session] {} handshake failed: {}", peer_, error.message());
    closeSocket();
    return;
  }
  if (refusal_) {
    serverLogf("[session] {} refused: {}", peer_, refusal_->Code);
    deliver(std::make_shared<const std::string>(protocol::encode(*refusal_)));
    return hangUp();
  }
  serverLogf("[session] {} connected", peer_);
  client_ = service_.connect(shared_from_this());
  startLoginDeadline();
  read();
}

void TlsSession::startLoginDeadline() {
  loginTimer_.expires_after(limits_.loginDeadline);
  loginTimer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
    // The wait may have ended just before a login that cancelled it.
    if (error || self->loggedIn_ || self->closed_ || self->hangingUp_) return;
    // A login being checked (the password hash takes its time on a busy server) is waited for.
    if (self->held_) return self->startLoginDeadline();
    serverLogf("[session] {} did not log in in time", self->peer_);
    self->deliver(std::make_shared<const std::string>(
        protocol::encode(protocol::Message{.Type = "error",
                                           .Text = "Время на вход истекло, подключитесь заново",
                                           .Code = "login_timeout"})));
    self->hangUp();
  });
}

void TlsSession::loggedIn() {
  loggedIn_ = true;
  loginTimer_.cancel();
  decoder_.setMaxMessageBytes(limits_.messageBytes);
}

void TlsSession::read() {
  if (reading_ || closed_ || (held_ && !hangingUp_)) return;
  reading_ = true;
  stream_.async_read_some(
      asio::buffer(buffer_),
      [self = shared_from_this()](const asio::error_code& error, std::size_t bytes) {
        self->onRead(error, bytes);
      });
}

void TlsSession::onRead(const asio::error_code& error, std::size_t bytes) {
  reading_ = false;
  if (error) {
    closeSocket();
    return;
  }
  if (hangingUp_) return read();  // what a closing connection still sends is not looked at
  decoder_.feed(std::string_view(buffer_.data(), bytes));
  dispatch();
}

void TlsSession::dispatch() {
  for (int handled = 0; !held_ && !hangingUp_ && !closed_; ++handled) {
    // Resumed by onWrite once the client has read enough.
    if (backedUp()) return;
    if (handled == limits_.requestsPerTurn) return scheduleDispatch();
    auto msg = decoder_.next();
    if (!msg) break;
    service_.receive(client_, std::move(*msg));
  }
  if (held_ || hangingUp_ || closed_) return;
  if (decoder_.error()) {
    serverLogf("[session] {} unreadable input: {}", peer_, *decoder_.error());
    deliver(std::make_shared<const std::string>(
        protocol::encode(protocol::Message{.Type = "error",
                                           .Text = "Сообщение не разобрано: " + *decoder_.error(),
                                           .Code = "bad_message"})));
    hangUp();
  }
  read();
}

// Later on the loop, after what other clients have waiting; one pending turn at a time.
void TlsSession::scheduleDispatch() {
  if (dispatchScheduled_) return;
  dispatchScheduled_ = true;
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    self->dispatchScheduled_ = false;
    self->dispatch();
  });
}

void TlsSession::holdInput(bool held) {
  held_ = held;
  if (!held) scheduleDispatch();
}

void TlsSession::deliver(std::shared_ptr<const std::string> frame) {
  if (closed_ || hangingUp_) return;
  if (queuedBytes_ + frame->size() > limits_.outputDropBytes) {
    serverLogf("[session] {} reads too slowly: {} bytes waiting, disconnecting", peer_,
               queuedBytes_);
    disconnect();
    return;
  }
  queuedBytes_ += frame->size();
  outgoing_.push_back(std::move(frame));
  write();
}

void TlsSession::write() {
  if (writing_ || outgoing_.empty() || closed_) return;
  writing_ = true;
  asio::async_write(stream_, asio::buffer(*outgoing_.front()),
                    [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                      self->onWrite(error);
                    });
}

void TlsSession::onWrite(const asio::error_code& error) {
  writing_ = false;
  if (error) {
    closeSocket();
    return;
  }
  const bool wasBackedUp = backedUp();
  queuedBytes_ -= outgoing_.front()->size();
  outgoing_.pop_front();
  if (wasBackedUp && !backedUp()) scheduleDispatch();
  if (!outgoing_.empty()) return write();
  if (hangingUp_) closeGracefully();
}

void TlsSession::hangUp() {
  if (hangingUp_ || closed_) return;
  hangingUp_ = true;
  if (!writing_ && outgoing_.empty()) closeGracefully();
}

// Closing at once could reset the connection before the peer has read the last answer, so
// the sending side is shut first and the peer gets a moment to close its end.
void TlsSession::closeGracefully() {
  asio::error_code ignored;
  stream_.next_layer().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  timer_.expires_after(kLingerLimit);
  timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
    if (!error) self->closeSocket();
  });
  read();
}

void TlsSession::disconnect() {
  closeSocket();
}

void TlsSession::closeSocket() {
  if (closed_) return;
  closed_ = true;
  timer_.cancel();
  loginTimer_.cancel();
  slot_.reset();
  asio::error_code ignored;
  stream_.next_layer().close(ignored);
  // The chat rules hear of it on a later turn of the loop, never inside one of their own calls.
  asio::post(stream_.get_executor(), [self = shared_from_this()] { self->finish(); });
}

void TlsSession::finish() {
  if (finished_) return;
  finished_ = true;
  if (!client_) return;
  serverLogf("[session] {} closed", peer_);
  service_.disconnected(client_);
  client_.reset();
}

}  // namespace plumo::server
