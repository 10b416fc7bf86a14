#pragma once

#include <cstddef>
#include <string_view>

namespace plumo::protocol {

// Finds where the next top-level JSON value of a byte stream begins and ends, however the
// stream is cut into reads. Only objects (and null) are messages; any other value ends the
// stream early, so it is reported as soon as its first byte is seen.
class FrameScanner {
 public:
  enum class Status {
    NeedMore,     // no complete value yet
    Object,       // an object spans [begin(), end())
    Null,         // the literal null spans [begin(), end())
    NotAnObject,  // the next value is not an object or null, or is not JSON at all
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

  bool inValue() const { return begin_ != kNoValue; }
  Status startValue(std::string_view pending);
  Status scanObject(std::string_view pending);
  Status scanNull(std::string_view pending);
  void skipStringContent(std::string_view pending, std::size_t limit);

  std::size_t maxValueBytes_;
  std::size_t maxNesting_;
  std::size_t pos_ = 0;
  std::size_t begin_ = kNoValue;
  std::size_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
};

}  // namespace plumo::protocol
