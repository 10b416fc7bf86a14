/*
 * Builds the keys that names are unique under and scans names for characters that hide or reshape
 * text, both through utf8proc. nameKey maps a name to its composed, case-folded form with
 * ignorable characters removed, and any mapping error yields kNoKey. hasHiddenCharacters walks the
 * name one code point at a time and stops at the first one that is invalid or hidden.
 */
#include "core/names.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace plumo::server {

namespace {

// Never produced for UTF-8 text, so no name's key can equal it.
constexpr std::string_view kNoKey = "\xFF";

bool hidden(utf8proc_int32_t cp) {
  const utf8proc_property_t* property = utf8proc_get_property(cp);
  switch (property->category) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      // Characters of other categories still count as hidden when utf8proc marks them
      // default-ignorable.
      return property->ignorable;
  }
}

}  // namespace

std::string nameKey(std::string_view name) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                   static_cast<utf8proc_ssize_t>(name.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                  UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
  // utf8proc_map allocates the result with malloc; the unique_ptr frees it on every return, the
  // error path included.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
  if (length < 0) return std::string(kNoKey);
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

bool hasHiddenCharacters(std::string_view name) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  utf8proc_ssize_t at = 0;
  const auto size = static_cast<utf8proc_ssize_t>(name.size());
  while (at < size) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &cp);
    // A non-positive count means the bytes are not valid UTF-8, which counts as hidden and ends
    // the scan.
    if (used <= 0 || hidden(cp)) return true;
    at += used;
  }
  return false;
}

}  // namespace plumo::server
