// Two real clients and plumo-server in one room: the bell, the desktop notification and the
// window title of a user who is away, the count of new messages below a list scrolled up,
// and the recall of a sent message. Runs inside a private session bus with a throwaway
// keyring (see CMakeLists.txt).
#include <gtest/gtest.h>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kFocusOut = "\x1b[O";
constexpr std::string_view kFocusIn = "\x1b[I";

class DailyUse : public ServerScenario {
 protected:
  // The room is filled with more messages at once than the server lets one user send in a
  // burst by default.
  DailyUse() : ServerScenario("plumo-daily", {"-msg-rate", "100"}) {}

  static bool wrote(const Session& s, std::string_view bytes, std::size_t from = 0) {
    return s.output().find(bytes, from) != std::string::npos;
  }
};

TEST_F(DailyUse, AwayUserIsNotifiedAndScrolledUpUserSeesWhatIsNew) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(createRoomFromFooter(*alice, "lounge"));
  EXPECT_TRUE(alice->waitFor([&] { return wrote(*alice, "\x1b]2;plumo — lounge\x1b\\"); }));
  alice->press("tab");  // footer -> input
  for (int i = 1; i <= 40; ++i) send(*alice, "m" + std::to_string(i));
  ASSERT_TRUE(alice->waitForText("вы: m40", kServerTimeout)) << alice->screenText();

  auto bob = registered("bob", "Боб");
  ASSERT_TRUE(bob);
  bob->press("enter");  // "Войти в комнату": the room browser
  ASSERT_TRUE(bob->waitForText("lounge", kServerTimeout)) << bob->screenText();
  bob->type("lounge");
  bob->press("tab");
  bob->press("enter");
  // A room with history: the history that follows the entry notice starts the list afresh, so
  // the notice may be gone before a look at the screen could catch it.
  ASSERT_TRUE(bob->waitForText("Алиса: m40", kServerTimeout)) << bob->screenText();
  bob->press("tab");  // footer -> input

  // A direct message rings the bell of a terminal that never reported its focus.
  std::size_t before = alice->bytesWritten();
  send(*bob, "/msg @alice привет");
  ASSERT_TRUE(alice->waitForText("Боб (личное): привет", kServerTimeout)) << alice->screenText();
  EXPECT_TRUE(wrote(*alice, "\a", before));
  EXPECT_FALSE(wrote(*alice, "\x1b]777;", before)) << "focused: the bell alone";

  // Away from the window, a mention is notified and counted in the title until focus is back.
  alice->type(kFocusOut);
  before = alice->bytesWritten();
  send(*bob, "Алиса, смотри");
  EXPECT_TRUE(alice->waitFor(
      [&] {
        return wrote(*alice,
                     "\x1b]777;notify;Боб;Алиса, смотри\x1b\\\x1b]9;Боб: Алиса, смотри\x1b\\",
                     before) &&
               wrote(*alice, "\x1b]2;(1) plumo — lounge\x1b\\", before);
      },
      kServerTimeout))
      << alice->output().substr(before);
  before = alice->bytesWritten();
  alice->type(kFocusIn);
  EXPECT_TRUE(alice->waitFor([&] { return wrote(*alice, "\x1b]2;plumo — lounge\x1b\\", before); }));

  // Scrolled up, what arrives is counted on the pane's border until the view is back down.
  alice->press("pgup");
  send(*bob, "one");
  send(*bob, "two");
  EXPECT_TRUE(alice->waitForText("↓ 2 новых", kServerTimeout)) << alice->screenText();
  alice->press("ctrl+end");
  EXPECT_TRUE(alice->waitFor([&] { return !alice->find("новых"); })) << alice->screenText();
  EXPECT_TRUE(alice->find("Боб: two")) << alice->screenText();

  // Up in the empty input brings back the last message sent.
  alice->press("up");
  EXPECT_TRUE(alice->waitForText("┃ m40")) << alice->screenText();

  // Leaving gives the terminal its own title back and stops the focus reports.
  alice->press("tab");
  alice->press("tab");  // input -> members -> footer, still on "Добавить комнату"
  for (int i = 0; i < 3; ++i) alice->press("left");  // round to "Выход"
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Настройки", kServerTimeout)) << alice->screenText();
  alice->press("q");
  EXPECT_EQ(alice->waitForExit(10s), 0);
  const std::string& out = alice->output();
  EXPECT_GT(out.rfind("\x1b[23;0t"), out.rfind("\x1b]2;"));
  EXPECT_GT(out.rfind("\x1b[?1004l"), out.rfind("\x1b[?1004h"));
}

}  // namespace
}  // namespace plumo::e2e
