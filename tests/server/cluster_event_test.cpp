/*
 * Checks that encodeClusterEvent and decodeClusterEvent round-trip events of several kinds, that
 * the encoded text holds no line break, and that malformed or wrongly typed input decodes to
 * nothing.
 */
#include "core/cluster_event.hpp"

#include <gtest/gtest.h>

namespace plumo::server {
namespace {

TEST(ClusterEventTest, EventsComeBackAsTheyWentWhateverTheirNamesHold) {
  // The renamed event's names hold quotes, a line break, a backslash and non-ASCII text, so the
  // encoding must escape them to stay on one line and restore them exactly.
  const ClusterEvent events[] = {
      {.kind = ClusterEvent::Kind::roomMessage, .from = 3, .room = 7, .message = 1234567890123},
      {.kind = ClusterEvent::Kind::renamed,
       .from = 1,
       .room = 2,
       .name = "Старая \"комната\"\n\\",
       .newName = "Новая 🙂"},
      {.kind = ClusterEvent::Kind::probe, .from = 4, .to = 9, .user = 5},
      {.kind = ClusterEvent::Kind::directMessage, .message = 8, .user = 1, .peer = 2},
  };
  for (const ClusterEvent& event : events) {
    const std::string text = encodeClusterEvent(event);
    // Published in batches split at line breaks, which an event must not hold.
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(decodeClusterEvent(text), event) << text;
  }
}

TEST(ClusterEventTest, WhatIsNotAnEventIsRefused) {
  // The inputs are empty input, non-object JSON, an unknown kind, fields of the wrong type,
  // cut-off text and plain text.
  for (const char* text :
       {"", "[]", "{}", "{\"k\":\"nonsense\"}", "{\"k\":\"members\",\"r\":\"7\"}",
        "{\"k\":\"renamed\",\"n\":5}", "{\"k\":\"members\"", "not json"}) {
    EXPECT_FALSE(decodeClusterEvent(text)) << text;
  }
}

}  // namespace
}  // namespace plumo::server
