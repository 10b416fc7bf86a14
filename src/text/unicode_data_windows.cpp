/*
 * Answers the same queries from generated tables. Properties come from the run that covers the
 * code point, found by binary search. Case maps come from sorted pairs, and grapheme breaks from a
 * state machine whose state the caller holds as a value.
 */
#include <algorithm>

#include "text/unicode_data.hpp"
#include "text/unicode_tables.hpp"

namespace plumo::text::ucd {

namespace {

const tables::PropertyRun& runOf(char32_t cp) {
  auto after =
      std::upper_bound(tables::propertyRuns.begin(), tables::propertyRuns.end(), cp,
                       [](char32_t c, const tables::PropertyRun& r) { return c < r.first; });
  // upper_bound finds the first run that starts after cp, and the run before it covers cp. For
  // example, with runs at 0, 0x41 and 0x5B, cp 0x42 yields the 0x41 run.
  return *(after - 1);  // the first run starts at 0
}

char32_t mapped(std::span<const tables::CaseMapping> table, char32_t cp) {
  auto found =
      std::lower_bound(table.begin(), table.end(), cp,
                       [](const tables::CaseMapping& m, char32_t c) { return m.from < c; });
  // A code point that is not in the table maps to itself.
  return found != table.end() && found->from == cp ? found->to : cp;
}

std::size_t stateIndex(std::int32_t state) {
  auto found = std::find(tables::breakStates.begin(), tables::breakStates.end(), state);
  // A linear search turns the caller's state value back into an index; a value not in breakStates
  // restarts at index 0, the start state.
  return found == tables::breakStates.end() ? 0 : std::size_t(found - tables::breakStates.begin());
}

}  // namespace

Category category(char32_t cp) {
  return static_cast<Category>(runOf(cp).category);
}

char32_t toLower(char32_t cp) {
  return mapped(tables::lowerCase, cp);
}

char32_t toUpper(char32_t cp) {
  return mapped(tables::upperCase, cp);
}

int charWidth(char32_t cp) {
  return runOf(cp).width;
}

bool graphemeBreak(char32_t prev, char32_t next, std::int32_t& state) {
  const std::size_t classes = static_cast<std::size_t>(tables::boundClassCount);
  // Indexes the flattened three-dimensional step table. The next state is stored back as a value,
  // so callers keep the same int32 state as on POSIX.
  const std::size_t at =
      (stateIndex(state) * classes + runOf(prev).boundClass) * classes + runOf(next).boundClass;
  const tables::BreakStep& step = tables::breakSteps[at];
  state = tables::breakStates[step.next];
  return step.breaks;
}

}  // namespace plumo::text::ucd
