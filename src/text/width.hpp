#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plumo::text {

// Terminal cells of one grapheme cluster: wide (East Asian, emoji) 2, combining-only 0,
// an emoji made wide by VS16 or joined by ZWJ 2, a regional-indicator pair (a flag) 2.
int clusterWidth(std::string_view cluster);

// Byte length of the grapheme cluster that starts at `pos`.
std::size_t clusterLengthAt(std::string_view s, std::size_t pos);

// Display width in terminal cells, counting grapheme clusters. Plain text only:
// escape sequences are not skipped here (the tui layer measures styled text).
int displayWidth(std::string_view s);

// `s` whole when it takes at most `cells` cells; otherwise its first clusters and "…", in at
// most `cells` cells, so that a long name keeps to one line. Plain text only.
std::string fitWidth(std::string_view s, int cells);

// Calls fn(cluster) for every grapheme cluster of s.
template <class Fn>
void forEachCluster(std::string_view s, Fn&& fn) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = clusterLengthAt(s, i);
    fn(s.substr(i, len));
    i += len;
  }
}

}  // namespace plumo::text
