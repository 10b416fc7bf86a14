#include "protocol/surrogate_escapes.hpp"

#include <cstdint>
#include <optional>

namespace plumo::protocol {

namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The code unit of the \u escape at `pos`, when one is there.
std::optional<std::uint32_t> escapedUnit(std::span<const char> json, std::size_t pos) {
  // Needs all six bytes from `pos`. Any other escape, or a non-hex digit, gives nothing.
  if (pos + kEscapeLength > json.size() || json[pos] != '\\' || json[pos + 1] != 'u') {
    return std::nullopt;
  }
  std::uint32_t unit = 0;
  for (std::size_t k = 2; k < kEscapeLength; ++k) {
    auto digit = hexDigit(json[pos + k]);
    if (!digit) return std::nullopt;
    unit = unit << 4 | static_cast<std::uint32_t>(*digit);
  }
  return unit;
}

bool isHighSurrogate(std::uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(std::uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void replaceLoneSurrogateEscapes(std::span<char> json) {
  for (std::size_t i = 0; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') continue;
    const auto unit = escapedUnit(json, i);
    if (!unit) {
      ++i;  // the escaped character, which may itself be a backslash
      continue;
    }
    if (isHighSurrogate(*unit)) {
      const auto low = escapedUnit(json, i + kEscapeLength);
      if (low && isLowSurrogate(*low)) {
        // Skips 11 bytes to the last byte of the low escape; the loop's ++i steps past it.
        i += 2 * kEscapeLength - 1;
        continue;
      }
    }
    if (isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
      json[i + 2] = 'f', json[i + 3] = 'f', json[i + 4] = 'f', json[i + 5] = 'd';
    }
    i += kEscapeLength - 1;
  }
}

}  // namespace plumo::protocol
