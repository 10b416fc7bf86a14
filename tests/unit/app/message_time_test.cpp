#include <cstdlib>
#include <ctime>
#include <optional>

#include "app/chat/message_text.hpp"
#include "chat_fixture.hpp"

namespace plumo::chat_test {
namespace {

using namespace std::chrono;

// Runs the test in a zone three hours east of UTC, so that the local midnight and the one
// written in "Z" timestamps fall apart.
class MessageTimeTest : public ChatTest {
 protected:
  MessageTimeTest() {
    if (const char* tz = std::getenv("TZ")) savedZone = tz;
    ::setenv("TZ", "<+03>-3", 1);
    ::tzset();
  }
  ~MessageTimeTest() override {
    savedZone ? ::setenv("TZ", savedZone->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

  static system_clock::time_point utc(year_month_day date, seconds timeOfDay) {
    return sys_days(date) + timeOfDay;
  }

  std::optional<std::string> savedZone;
};

TEST_F(MessageTimeTest, DateOnlyForAnotherLocalDay) {
  // 00:00:30 on 15 December, local time.
  const auto justAfterMidnight = utc(2026y / 12 / 14, 21h + 30s);
  // 00:00:10 on 1 January 2027, local time.
  const auto newYear = utc(2026y / 12 / 31, 21h + 10s);
  const struct {
    system_clock::time_point now;
    std::string stamp, want;
  } cases[] = {
      {justAfterMidnight, "2026-12-14T21:00:00Z", "21:00"},  // 00:00 local: today
      {justAfterMidnight, "2026-12-14T20:59:59Z", "14.12 20:59"},
      {justAfterMidnight, "2026-12-15T00:00:00+03:00", "00:00"},
      {justAfterMidnight, "2026-12-14T23:59:00.5+03:00", "14.12 23:59"},
      {justAfterMidnight, "2026-12-14T16:00:00-05:00", "16:00"},        // 00:00 local: today, and
      {justAfterMidnight, "2026-12-14T15:59:00-05:00", "14.12 15:59"},  // shown as written
      {justAfterMidnight, "2026-01-02T10:05:00Z", "02.01 10:05"},
      {justAfterMidnight, "2026-12-16T10:05:00Z", "16.12 10:05"},  // a clock ahead of ours
      {newYear, "2026-12-31T23:59:59+03:00", "31.12.2026 23:59"},
      {newYear, "2026-12-31T21:00:00Z", "21:00"},
      {newYear, "2025-06-01T08:00:00Z", "01.06.2025 08:00"},
      {newYear, "2026-02-30T08:00:00Z", "08:00"},  // no such day: the time alone
      {newYear, "вчера", "вчера"},
      {newYear, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(messageTime(c.stamp, c.now), c.want) << c.stamp;
}

TEST_F(MessageTimeTest, MessageLinesTakeTodayFromTheModelsClock) {
  now = utc(2026y / 12 / 14, 21h + 30s);
  protocol::Message room = message("room_msg");
  room.From = "bob";
  room.Text = "hi";
  room.Time = "2026-12-14T20:59:00Z";
  protocol::Message direct = room;
  direct.Type = "direct_msg";
  direct.Time = "2026-12-14T21:01:00Z";
  model.Update(serverMsg{room, conn});
  model.Update(serverMsg{direct, conn});
  EXPECT_EQ(plainMessages(),
            (std::vector<std::string>{"[14.12 20:59] bob: hi", "[21:01] bob (личное): hi"}));
}

}  // namespace
}  // namespace plumo::chat_test
