/*
 * Splits a control-sequence body into an optional leading prefix character and fields. Fields are
 * separated by ';' and split into sub-values by ':'. Empty positions are stored as kMissing, so
 * get() can put the caller's fallback in their place.
 */
#include "tui/input_params.hpp"

#include <algorithm>

namespace plumo::tui::input {
namespace {

// Larger values mean nothing to any key table; saturating keeps the arithmetic defined.
constexpr int kMaxValue = 0x7FFFFFF;

bool isPrefix(char c) {
  return c == '<' || c == '=' || c == '>' || c == '?';
}

}  // namespace

int SequenceParams::get(std::size_t field, std::size_t sub, int fallback) const {
  if (field >= fields.size() || sub >= fields[field].size()) return fallback;
  int value = fields[field][sub];
  // A stored kMissing is treated exactly like an absent position.
  return value == kMissing ? fallback : value;
}

std::optional<SequenceParams> parseParams(std::string_view body) {
  SequenceParams params;
  if (!body.empty() && isPrefix(body.front())) {
    params.prefix = body.front();
    body.remove_prefix(1);
  }
  if (body.empty()) return params;

  // Example: ";5" gives the fields {kMissing} and {5}; a trailing ';' adds a field holding only
  // kMissing.
  params.fields.emplace_back(1, SequenceParams::kMissing);
  for (char c : body) {
    int& value = params.fields.back().back();
    if (c >= '0' && c <= '9') {
      int digit = c - '0';
      // Values are capped at kMaxValue, so long runs of digits cannot overflow.
      value = value == SequenceParams::kMissing ? digit : std::min(kMaxValue, value * 10 + digit);
    } else if (c == ';') {
      params.fields.emplace_back(1, SequenceParams::kMissing);
    } else if (c == ':') {
      params.fields.back().push_back(SequenceParams::kMissing);
    } else {
      // Any other byte rejects the whole body, including a second prefix character.
      return std::nullopt;
    }
  }
  return params;
}

}  // namespace plumo::tui::input
