#include "protocol/stream_decoder.hpp"

#include <fmt/format.h>

#include "protocol/message_reader.hpp"
#include "protocol/surrogate_escapes.hpp"
#include "text/utf8.hpp"

namespace plumo::protocol {

namespace {

// What the buffer may keep between messages: one long message must not pin its memory for the
// rest of the connection.
constexpr std::size_t kRetainedCapacity = std::size_t{64} << 10;

}  // namespace

void StreamDecoder::feed(std::string_view bytes) {
  if (error_) return;
  buffer_.erase(0, head_);
  head_ = 0;
  buffer_.append(bytes);
  if (buffer_.capacity() > kRetainedCapacity && buffer_.size() < buffer_.capacity() / 4) {
    buffer_.shrink_to_fit();
  }
}

void StreamDecoder::setMaxMessageBytes(std::size_t bytes) {
  maxMessageBytes_ = bytes;
  scanner_.setMaxValueBytes(bytes);
}

std::optional<Message> StreamDecoder::next() {
  if (error_) return std::nullopt;
  const std::string_view pending = std::string_view(buffer_).substr(head_);
  switch (scanner_.scan(pending)) {
    case FrameScanner::Status::NeedMore:
      if (scanner_.skippable() > 0) consume(scanner_.skippable());  // white space between values
      return std::nullopt;
    case FrameScanner::Status::Null:
      consume(scanner_.end());
      return Message{};
    case FrameScanner::Status::Object:
      return decodeObject(head_ + scanner_.begin(), head_ + scanner_.end());
    case FrameScanner::Status::NotAnObject:
      return fail("поток содержит не объект JSON");
    case FrameScanner::Status::Malformed:
      return fail(
          fmt::format("неверный JSON (байт {} сообщения)", scanner_.end() - scanner_.begin() + 1));
    case FrameScanner::Status::TooLarge:
      return fail(fmt::format("сообщение длиннее {} байт", maxMessageBytes_));
    case FrameScanner::Status::TooDeep:
      return fail(fmt::format("вложенность глубже {}", kMaxNesting));
  }
  return std::nullopt;
}

namespace {

// The value with lone surrogate escapes and broken UTF-8 replaced by U+FFFD, so that a text cut
// in the middle of a character is read instead of ending the connection.
std::string repaired(std::string_view json) {
  std::string copy(json);
  replaceLoneSurrogateEscapes(copy);
  return text::toValidUtf8(copy);
}

}  // namespace

std::optional<Message> StreamDecoder::decodeObject(std::size_t begin, std::size_t end) {
  const std::string_view json(buffer_.data() + begin, end - begin);
  auto result = readMessage(json);
  // The parser refuses what the repair mends; well-formed values never pay for it.
  if (std::holds_alternative<DecodeError>(result)) {
    if (std::string mended = repaired(json); mended != json) result = readMessage(mended);
  }
  consume(scanner_.end());
  if (auto* error = std::get_if<DecodeError>(&result)) return fail(std::move(error->text));
  return std::move(std::get<Message>(result));
}

void StreamDecoder::consume(std::size_t bytes) {
  head_ += bytes;
  scanner_.reset();
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
    if (buffer_.capacity() > kRetainedCapacity) std::string().swap(buffer_);
  }
}

std::optional<Message> StreamDecoder::fail(std::string text) {
  error_ = std::move(text);
  buffer_.clear();
  buffer_.shrink_to_fit();
  head_ = 0;
  return std::nullopt;
}

}  // namespace plumo::protocol
