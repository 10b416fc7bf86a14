#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace plumo::tui::input {

// The parameters of a control sequence: "?1;5:3" has the prefix '?' and the fields {1}, {5, 3}.
struct SequenceParams {
  static constexpr int kMissing = -1;

  char prefix = 0;  // one of "<=>?", or 0
  std::vector<std::vector<int>> fields;

  // Value `sub` of field `field`, or `fallback` when it is absent or empty.
  int get(std::size_t field, std::size_t sub = 0, int fallback = kMissing) const;
  std::size_t size() const { return fields.size(); }
};

// nullopt when the text holds anything but a prefix, digits, ';' and ':'.
std::optional<SequenceParams> parseParams(std::string_view body);

}  // namespace plumo::tui::input
