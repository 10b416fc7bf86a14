#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace plumo::text {

// `unit` written `count` times in a row; nothing for a count below one.
inline std::string repeat(std::string_view unit, int count) {
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(std::max(0, count)));
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

}  // namespace plumo::text
