#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plumo::protocol {

// Finds where the next top-level JSON value of a byte stream begins and ends, however the
// stream is cut into reads. Only objects (and null) are messages; any other value ends the
// stream early, so it is reported as soon as its first byte is seen. The grammar is checked as
// the bytes arrive, so a value that can no longer become JSON is reported at the byte that
// breaks it rather than waiting for brackets that may never close.
class FrameScanner {
 public:
  enum class Status {
    NeedMore,     // no complete value yet
    Object,       // an object spans [begin(), end())
    Null,         // the literal null spans [begin(), end())
    NotAnObject,  // the next value is not an object or null
    Malformed,    // the value under way is not JSON: end() is the byte that cannot continue it
    TooLarge,     // the value under way is longer than the byte limit
    TooDeep,      // the value under way nests deeper than the nesting limit
  };

  FrameScanner(std::size_t maxValueBytes, std::size_t maxNesting)
      : maxValueBytes_(maxValueBytes), maxNesting_(maxNesting) {}

  // Scans `pending`: the bytes not yet consumed, which begin where they began on the previous
  // call and may have grown since. Work done on earlier calls is not repeated.
  Status scan(std::string_view pending);

  std::size_t begin() const { return begin_; }
  std::size_t end() const { return pos_; }
  // Bytes before the value that may be dropped (white space), when no value has begun.
  std::size_t skippable() const { return inValue() ? 0 : pos_; }

  // Starts over at the first byte after what the caller consumed.
  void reset();
  void setMaxValueBytes(std::size_t bytes) { maxValueBytes_ = bytes; }

 private:
  static constexpr std::size_t kNoValue = static_cast<std::size_t>(-1);

  // Where the grammar stands between two bytes of an object.
  enum class State : std::uint8_t {
    Value,          // after ':' or after ',' in a list
    ValueOrClose,   // after '['
    KeyOrClose,     // after '{'
    Key,            // after ',' in an object
    Colon,          // after a key
    CommaOrClose,   // after a value inside a container
    String,         // inside a key or a text
    Escape,         // after a backslash in a string
    UnicodeEscape,  // inside the four hex digits of \u
    Literal,        // inside true, false or null
    Number,
  };
  // The part of a number the last byte belongs to.
  enum class NumberPart : std::uint8_t {
    Minus,
    Zero,
    Integer,
    Dot,
    Fraction,
    ExpMark,
    ExpSign,
    Exponent
  };
  enum class Step : std::uint8_t { Next, Closed, Malformed, TooDeep };

  bool inValue() const { return begin_ != kNoValue; }
  Status startValue(std::string_view pending);
  Status scanObject(std::string_view pending);
  Status scanNull(std::string_view pending);
  void skipStringRun(std::string_view pending, std::size_t limit);
  Step step(unsigned char c);
  Step startNested(unsigned char c);
  Step open(char bracket, State next);
  Step close();
  Step stepNumber(unsigned char c);
  Step stepLiteral(unsigned char c);

  std::size_t maxValueBytes_;
  std::size_t maxNesting_;
  std::size_t pos_ = 0;
  std::size_t begin_ = kNoValue;
  std::string containers_;  // the open brackets, innermost last
  State state_ = State::Value;
  NumberPart number_ = NumberPart::Minus;
  bool stringIsKey_ = false;
  std::uint8_t hexLeft_ = 0;
  std::string_view literal_;
  std::size_t literalAt_ = 0;
};

}  // namespace plumo::protocol
