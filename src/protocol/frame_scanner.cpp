#include "protocol/frame_scanner.hpp"

#include <algorithm>
#include <cstring>

namespace plumo::protocol {

namespace {

bool isJsonSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

constexpr std::string_view kNull = "null";

}  // namespace

void FrameScanner::reset() {
  *this = FrameScanner(maxValueBytes_, maxNesting_);
}

FrameScanner::Status FrameScanner::scan(std::string_view pending) {
  if (!inValue()) {
    while (pos_ < pending.size() && isJsonSpace(pending[pos_])) ++pos_;
    if (pos_ == pending.size()) return Status::NeedMore;
    if (Status status = startValue(pending); status != Status::NeedMore) return status;
  }
  Status status = pending[begin_] == '{' ? scanObject(pending) : scanNull(pending);
  if (pos_ - begin_ > maxValueBytes_) return Status::TooLarge;
  return status;
}

FrameScanner::Status FrameScanner::startValue(std::string_view pending) {
  const char first = pending[pos_];
  if (first != '{' && first != 'n') return Status::NotAnObject;
  begin_ = pos_;
  return Status::NeedMore;
}

FrameScanner::Status FrameScanner::scanNull(std::string_view pending) {
  const std::size_t have = std::min(pending.size() - begin_, kNull.size());
  if (pending.substr(begin_, have) != kNull.substr(0, have)) return Status::NotAnObject;
  pos_ = begin_ + have;
  return have == kNull.size() ? Status::Null : Status::NeedMore;
}

// Moves past the text of a string: to its closing quote when that is within `limit` (and
// leaves the string), else to `limit`. Plain runs are skipped with memchr.
void FrameScanner::skipStringContent(std::string_view pending, std::size_t limit) {
  while (pos_ < limit) {
    if (escaped_) {
      escaped_ = false;
      ++pos_;
      continue;
    }
    const char* from = pending.data() + pos_;
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', limit - pos_));
    const std::size_t span = quote ? static_cast<std::size_t>(quote - from) : limit - pos_;
    const auto* backslash = static_cast<const char*>(std::memchr(from, '\\', span));
    if (backslash) {
      pos_ += static_cast<std::size_t>(backslash - from) + 1;
      escaped_ = true;
      continue;
    }
    pos_ += span;
    if (quote) {
      ++pos_;
      inString_ = false;
      return;
    }
  }
}

FrameScanner::Status FrameScanner::scanObject(std::string_view pending) {
  const std::size_t limit = std::min(pending.size(), begin_ + maxValueBytes_ + 1);
  while (pos_ < limit) {
    if (inString_) {
      skipStringContent(pending, limit);
      continue;
    }
    switch (pending[pos_++]) {
      case '"':
        inString_ = true;
        break;
      case '{':
      case '[':
        if (++depth_ > maxNesting_) return Status::TooDeep;
        break;
      case '}':
      case ']':
        if (--depth_ == 0) return Status::Object;
        break;
      default:
        break;
    }
  }
  return Status::NeedMore;
}

}  // namespace plumo::protocol
