#pragma once

#include <cstdint>
#include <span>

namespace plumo::text::ucd::tables {

// The Unicode data of the Windows build, generated from utf8proc at build time
// (cmake/tools/generate_unicode_tables.cpp).

// The properties of every code point from `first` up to the next run's first.
struct PropertyRun {
  char32_t first;
  std::uint8_t category;
  std::uint8_t width;
  std::uint8_t boundClass;  // grapheme cluster break class
};

struct CaseMapping {
  char32_t from;
  char32_t to;
};

// One step of the grapheme break rules: whether a boundary lies between the two classes, and
// the state that follows (an index into breakStates).
struct BreakStep {
  bool breaks;
  std::uint8_t next;
};

extern const std::span<const PropertyRun> propertyRuns;  // ascending by `first`, from 0
extern const std::span<const CaseMapping> lowerCase;     // ascending by `from`
extern const std::span<const CaseMapping> upperCase;     // ascending by `from`

// The break states the rules can reach from the start state (index 0, value 0), and the step
// for state index s, the class before the boundary l and the class after it t at
// breakSteps[(s * boundClassCount + l) * boundClassCount + t].
extern const int boundClassCount;
extern const std::span<const std::int32_t> breakStates;
extern const std::span<const BreakStep> breakSteps;

}  // namespace plumo::text::ucd::tables
