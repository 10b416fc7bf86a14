/*
 * Tracks one top-level JSON value across reads of a growing buffer, keeping its position and
 * grammar state in members so scan resumes where it stopped. startValue decides from the first
 * byte whether the value is an object or null; scanNull matches the literal prefix by prefix;
 * scanObject feeds bytes one at a time to step. step hands strings, escapes, literals and numbers
 * to their own states and passes structural bytes to startNested, which uses open and close to
 * keep the bracket stack in containers_. After a value is consumed, the caller must call reset,
 * because positions are relative to the start of `pending`.
 */
#include "protocol/frame_scanner.hpp"

#include <algorithm>
#include <array>

namespace plumo::protocol {

namespace {

bool isJsonSpace(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes that end a plain run of string text: the closing quote, an escape, or a raw
// control character, which JSON does not allow inside a string.
constexpr std::array<bool, 256> kEndsStringRun = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 0x20; ++c) ends[c] = true;
  ends['"'] = ends['\\'] = true;
  return ends;
}();

constexpr std::string_view kNull = "null";

}  // namespace

// Sets pos_ back to 0 because the next `pending` starts after the consumed bytes.
void FrameScanner::reset() {
  pos_ = 0;
  begin_ = kNoValue;
  containers_.clear();
  state_ = State::Value;
}

FrameScanner::Status FrameScanner::scan(std::string_view pending) {
  // Between values, leading white space is skipped; pos_ keeps the count so skippable() can report
  // it.
  if (!inValue()) {
    while (pos_ < pending.size() && isJsonSpace(pending[pos_])) ++pos_;
    if (pos_ == pending.size()) return Status::NeedMore;
    // startValue returns NeedMore when a value begins, so only NotAnObject returns here.
    if (Status status = startValue(pending); status != Status::NeedMore) return status;
  }
  // Only '{' or 'n' can be at begin_, because startValue rejects everything else.
  Status status = pending[begin_] == '{' ? scanObject(pending) : scanNull(pending);
  // Because scanObject reads at most one byte past the limit, an oversize value is seen here: with
  // a limit of 10, pos_ - begin_ reaches 11, even when that byte closes the object.
  if (pos_ - begin_ > maxValueBytes_) return Status::TooLarge;
  return status;
}

FrameScanner::Status FrameScanner::startValue(std::string_view pending) {
  const char first = pending[pos_];
  // Any other first byte, such as '[' or a quote, is reported before the rest of the value
  // arrives.
  if (first != '{' && first != 'n') return Status::NotAnObject;
  begin_ = pos_;
  if (first == '{') {
    // For null pos_ stays put; scanNull sets it from begin_.
    ++pos_;
    containers_.push_back('{');
    state_ = State::KeyOrClose;
  }
  return Status::NeedMore;
}

FrameScanner::Status FrameScanner::scanNull(std::string_view pending) {
  // Compares only the bytes available so far: "nu" gives NeedMore, "nx" gives NotAnObject.
  const std::size_t have = std::min(pending.size() - begin_, kNull.size());
  if (pending.substr(begin_, have) != kNull.substr(0, have)) return Status::NotAnObject;
  pos_ = begin_ + have;
  return have == kNull.size() ? Status::Null : Status::NeedMore;
}

FrameScanner::Status FrameScanner::scanObject(std::string_view pending) {
  // One byte past the limit, so that scan can tell an overrun from a value of exactly the limit.
  const std::size_t limit = std::min(pending.size(), begin_ + maxValueBytes_ + 1);
  while (pos_ < limit) {
    if (state_ == State::String) {
      skipStringRun(pending, limit);
      // Leaving the loop here gives NeedMore, and the string state is kept for the next call.
      if (pos_ == limit) break;
    }
    switch (step(static_cast<unsigned char>(pending[pos_]))) {
      case Step::Next:
        break;
      case Step::Closed:
        // Returned only when the outermost bracket closes; pos_ is then one past it, so end() is
        // exclusive.
        return Status::Object;
      case Step::Malformed:
        return Status::Malformed;
      case Step::TooDeep:
        return Status::TooDeep;
    }
  }
  return Status::NeedMore;
}

// Moves over the plain text of a string, up to the byte that needs a decision or to `limit`.
void FrameScanner::skipStringRun(std::string_view pending, std::size_t limit) {
  // Read as unsigned so that bytes above 0x7F index the table without going negative.
  const auto* bytes = reinterpret_cast<const unsigned char*>(pending.data());
  std::size_t at = pos_;
  while (at < limit && !kEndsStringRun[bytes[at]]) ++at;
  pos_ = at;
}

// Takes one byte of an object (or leaves it for the state it leads to, at the end of a number).
FrameScanner::Step FrameScanner::step(unsigned char c) {
  switch (state_) {
    case State::String:
      // After skipStringRun the byte here is a control byte, a quote or a backslash.
      if (c < 0x20) return Step::Malformed;
      ++pos_;
      if (c == '\\') state_ = State::Escape;
      // stringIsKey_ decides whether a colon or a comma (or close) must follow.
      if (c == '"') state_ = stringIsKey_ ? State::Colon : State::CommaOrClose;
      return Step::Next;
    case State::Escape:
      if (c == 'u') {
        hexLeft_ = 4;
        state_ = State::UnicodeEscape;
      } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) !=
                 std::string_view::npos) {
        state_ = State::String;
      } else {
        return Step::Malformed;
      }
      ++pos_;
      return Step::Next;
    case State::UnicodeEscape:
      if (!isHexDigit(c)) return Step::Malformed;
      ++pos_;
      if (--hexLeft_ == 0) state_ = State::String;
      return Step::Next;
    case State::Literal:
      return stepLiteral(c);
    case State::Number:
      return stepNumber(c);
    // The states between tokens go on to the white-space check and startNested.
    default:
      break;
  }
  // JSON allows white space between any two tokens.
  if (isJsonSpace(c)) {
    ++pos_;
    return Step::Next;
  }
  return startNested(c);
}

// A byte between tokens.
FrameScanner::Step FrameScanner::startNested(unsigned char c) {
  // The stack is not empty here: startValue pushed the outer '{', and closing it ends the scan.
  const bool inObject = containers_.back() == '{';
  switch (state_) {
    case State::KeyOrClose:
      if (c == '}') return close();
      // After '{', anything but '}' must start a key.
      [[fallthrough]];
    case State::Key:
      if (c != '"') return Step::Malformed;
      ++pos_;
      stringIsKey_ = true;
      state_ = State::String;
      return Step::Next;
    case State::Colon:
      if (c != ':') return Step::Malformed;
      ++pos_;
      state_ = State::Value;
      return Step::Next;
    case State::CommaOrClose:
      if (c == ',') {
        ++pos_;
        // After a comma an object needs a key, while a list needs a value.
        state_ = inObject ? State::Key : State::Value;
        return Step::Next;
      }
      if (c == (inObject ? '}' : ']')) return close();
      return Step::Malformed;
    case State::ValueOrClose:
      if (c == ']') return close();
      // In a list that has just opened, a byte other than ']' begins a value.
      break;
    default:
      break;
  }
  // The first byte of a value is consumed before its kind is chosen, so every branch below starts
  // one byte in.
  ++pos_;
  switch (c) {
    case '"':
      stringIsKey_ = false;
      state_ = State::String;
      return Step::Next;
    case '{':
      return open('{', State::KeyOrClose);
    case '[':
      return open('[', State::ValueOrClose);
    case 't':
      literal_ = "true";
      break;
    case 'f':
      literal_ = "false";
      break;
    case 'n':
      literal_ = "null";
      break;
    default:
      if (c != '-' && !isDigit(c)) return Step::Malformed;
      // E.g. '-' gives Minus, '0' gives Zero and '7' gives Integer.
      number_ = c == '-' ? NumberPart::Minus : c == '0' ? NumberPart::Zero : NumberPart::Integer;
      state_ = State::Number;
      return Step::Next;
  }
  // Starts at 1 because the literal's first letter is already consumed.
  literalAt_ = 1;
  state_ = State::Literal;
  return Step::Next;
}

FrameScanner::Step FrameScanner::open(char bracket, State next) {
  // The outer '{' is pushed without this check. With a limit of 2, one nested container fits and a
  // third level gives TooDeep.
  if (containers_.size() >= maxNesting_) return Step::TooDeep;
  containers_.push_back(bracket);
  state_ = next;
  return Step::Next;
}

FrameScanner::Step FrameScanner::close() {
  ++pos_;
  containers_.pop_back();
  state_ = State::CommaOrClose;
  // Closing an inner container only returns the scan to CommaOrClose.
  return containers_.empty() ? Step::Closed : Step::Next;
}

FrameScanner::Step FrameScanner::stepLiteral(unsigned char c) {
  // E.g. "tru" followed by 'x' fails at the 'x'.
  if (c != static_cast<unsigned char>(literal_[literalAt_])) return Step::Malformed;
  ++pos_;
  if (++literalAt_ == literal_.size()) state_ = State::CommaOrClose;
  return Step::Next;
}

FrameScanner::Step FrameScanner::stepNumber(unsigned char c) {
  using enum NumberPart;
  auto next = [&](NumberPart part) {
    ++pos_;
    number_ = part;
    return Step::Next;
  };
  const bool digit = isDigit(c);
  const bool expMark = c == 'e' || c == 'E';
  switch (number_) {
    case Minus:
      // "-0" takes the zero branch, so "-01" is refused.
      if (digit) return next(c == '0' ? Zero : Integer);
      return Step::Malformed;
    case Zero:
    case Integer:
      if (digit && number_ == Integer) return next(Integer);
      // "01" is malformed, and so is "-01".
      if (digit) return Step::Malformed;  // no leading zeros
      if (c == '.') return next(Dot);
      if (expMark) return next(ExpMark);
      break;
    case Dot:
    case Fraction:
      if (digit) return next(Fraction);
      // A dot must be followed by at least one digit: "1." followed by ',' is malformed.
      if (number_ == Dot) return Step::Malformed;
      if (expMark) return next(ExpMark);
      break;
    case ExpMark:
      if (c == '+' || c == '-') return next(ExpSign);
      [[fallthrough]];
    case ExpSign:
      if (digit) return next(Exponent);
      // An exponent needs a digit after 'e' or its sign: "1e," and "1e+," are malformed.
      return Step::Malformed;
    case Exponent:
      if (digit) return next(Exponent);
      break;
  }
  // The number is complete: the byte belongs to what follows it.
  state_ = State::CommaOrClose;
  // pos_ is not advanced, so scanObject calls step again on this byte in CommaOrClose; a number at
  // the end of the buffer therefore waits for the byte after it.
  return Step::Next;
}

}  // namespace plumo::protocol
