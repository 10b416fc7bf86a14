/*
 * Implements Conn, a connection whose I/O thread runs an asio io_context that performs every
 * stream operation. The reader loop decodes bytes into the Inbox and parks when it is full; the
 * Inbox's room callback, set in the constructor, posts readLoop back onto the I/O thread. Send and
 * Close run on the callers' threads under mu_, post their stream work to the I/O thread and block
 * on a promise for its result. start must follow a successful connect, and the destructor posts
 * the close, drops the work guard and joins the thread.
 */
#include "net/conn.hpp"

#include <asio/post.hpp>
#include <future>

#include "platform/log.hpp"
#include "protocol/encoder.hpp"
#include "text/quote.hpp"

namespace plumo::net {

namespace {

constexpr std::string_view kClosedLocally = "соединение закрыто";

}  // namespace

// The room callback runs on the taker's thread, so it only posts; readLoop itself then runs on the
// I/O thread.
Conn::Conn() : in_([this] { asio::post(io_, [this] { readLoop(); }); }) {}

bool Conn::trust(std::string_view caPem) {
  stream_ = TlsStream::create(io_, caPem);
  return stream_ != nullptr;
}

Conn::~Conn() {
  // A Conn whose start never ran has no thread to stop.
  if (!ioThread_.joinable()) return;
  asio::post(io_, [this] {
    closeSocket();
    endReader(kClosedLocally);
  });
  keepRunning_.reset();  // run() returns once the close has cancelled what was under way
  ioThread_.join();
}

void Conn::start() {
  // The guard keeps run() from returning while the reader is parked with no operation outstanding.
  keepRunning_.emplace(io_.get_executor());
  asio::post(io_, [this] { readLoop(); });
  ioThread_ = std::thread([this] { io_.run(); });
}

std::optional<protocol::Message> Conn::next() {
  return in_.take();
}

std::optional<protocol::Message> Conn::nextWithin(std::chrono::milliseconds limit) {
  return in_.takeWithin(limit);
}

// Decodes what was read into the queue while it has room, reads more when the decoder needs
// it, and parks when the queue is full: the take that makes room calls readLoop again.
void Conn::readLoop() {
  // An ended reader, or a read already in flight, turns an extra posted readLoop into a no-op, so
  // at most one read is ever outstanding.
  if (readerEnded_ || reading_) return;
  while (in_.hasRoomOrPark()) {
    if (auto msg = decoder_.next()) {
      logf("[readLoop] получено: type={}", text::quote(msg->Type));
      in_.put(std::move(*msg));
      continue;
    }
    // A decoder error ends the reader for good; messages already queued can still be taken.
    if (decoder_.error()) return endReader(*decoder_.error());
    backlogReported_ = false;  // everything read so far is in the queue
    reading_ = true;
    stream_->asyncReadSome(
        asio::buffer(readBuffer_),
        [this](const asio::error_code& error, std::size_t bytes) { onRead(error, bytes); });
    return;
  }
  if (!backlogReported_) logf("[readLoop] очередь заполнена, чтение приостановлено");
  backlogReported_ = true;
}

void Conn::onRead(const asio::error_code& error, std::size_t bytes) {
  // Cleared first so that the readLoop below may start the next read.
  reading_ = false;
  // Any read error, including the cancel caused by closeSocket, ends the reader with its text;
  // endReader ignores every end after the first.
  if (error) return endReader(error.message());
  decoder_.feed(std::string_view(readBuffer_.data(), bytes));
  readLoop();
}

void Conn::endReader(std::string_view error) {
  if (readerEnded_) return;
  readerEnded_ = true;
  logf("[readLoop] ошибка: {}", error);
  in_.close();
}

asio::error_code Conn::closeSocket() {
  return stream_->close();
}

ErrorText Conn::send(const protocol::Message& msg) {
  // The lock is held across the whole wait, so messages are written one at a time and a Close
  // waits for a send under way.
  std::lock_guard lock(mu_);
  if (closed_) {
    logf("[Send] соединение закрыто, {} не отправлено", text::quote(msg.Type));
    return std::nullopt;
  }
  logf("[Send] type={} room={}", text::quote(msg.Type), text::quote(msg.Room));
  // The bytes and the promise are shared with the handlers, so they outlive this call when the
  // wait times out.
  auto bytes = std::make_shared<std::string>(protocol::encode(msg));
  auto written = std::make_shared<std::promise<asio::error_code>>();
  auto result = written->get_future();
  asio::post(io_, [this, bytes, written] {
    stream_->asyncWrite(asio::buffer(*bytes),
                        [bytes, written](const asio::error_code& error, std::size_t) {
                          written->set_value(error);
                        });
  });
  // On timeout closeLocked cancels the write; its handler still sets the promise, which the shared
  // pointer keeps alive.
  if (result.wait_for(kWriteLimit) == std::future_status::timeout) {
    logf("[Send] запись {} не завершилась за {} с, соединение закрыто", text::quote(msg.Type),
         kWriteLimit.count());
    closeLocked();
    return "сервер не принимает данные: время записи истекло";
  }
  if (asio::error_code error = result.get()) return error.message();
  return std::nullopt;
}

ErrorText Conn::close() {
  std::lock_guard lock(mu_);
  if (closed_) return std::nullopt;
  return closeLocked();
}

ErrorText Conn::closeLocked() {
  closed_ = true;
  std::promise<asio::error_code> closed;
  // The local promise is captured by reference; that holds because the get() below waits until the
  // handler has set it.
  asio::post(io_, [this, &closed] {
    asio::error_code error = closeSocket();
    endReader(kClosedLocally);
    closed.set_value(error);
  });
  // The error returned is the socket close's; the reader ends either way.
  if (asio::error_code error = closed.get_future().get()) return error.message();
  return std::nullopt;
}

bool Conn::alive() {
  std::lock_guard lock(mu_);
  return !closed_;
}

ErrorText Send(const std::shared_ptr<Conn>& conn, const protocol::Message& msg) {
  // No connection: nothing is sent and no error is returned.
  return conn ? conn->send(msg) : std::nullopt;
}

ErrorText Close(const std::shared_ptr<Conn>& conn) {
  return conn ? conn->close() : std::nullopt;
}

bool Alive(const std::shared_ptr<Conn>& conn) {
  return conn && conn->alive();
}

}  // namespace plumo::net
