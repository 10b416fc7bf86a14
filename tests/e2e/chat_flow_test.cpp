// Two real clients and plumo-server: a password-protected room created by one and found in
// the room browser by the other, room and direct messages, the typing mark, paging back
// through older history, and a peer's terminal control sequences that must never reach the
// screen. Runs inside a private session bus with a throwaway keyring (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <regex>

#include "fault_client.hpp"
#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kRoomPassword = "pw1234";

class ChatFlow : public ServerScenario {
 protected:
  // The history below fills the room with more messages at once than the server lets one user
  // send in a burst by default.
  ChatFlow() : ServerScenario("plumo-chat", {"-msg-rate", "100"}) {}

  static std::string rowWith(Session& s, std::string_view text) {
    for (const std::string& row : s.screenRows()) {
      if (row.find(text) != std::string::npos) return row;
    }
    return "";
  }
};

// A new room has no history: its list starts empty rather than showing the room before.
TEST_F(ChatFlow, ARoomCreatedAfterAnotherStartsWithAnEmptyList) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  auto create = [&](std::string_view room) {
    alice->press("enter");
    ASSERT_TRUE(alice->waitForText("Создать комнату")) << alice->screenText();
    alice->type(room);
    alice->press("enter");
    ASSERT_TRUE(
        alice->waitForText("вы вошли в комнату \"" + std::string(room) + "\"", kServerTimeout))
        << alice->screenText();
  };
  alice->press("right");
  alice->press("right");  // footer: "Добавить комнату"
  ASSERT_NO_FATAL_FAILURE(create("first"));
  alice->press("tab");  // footer -> input
  send(*alice, "said in first");
  ASSERT_TRUE(alice->waitForText("вы: said in first", kServerTimeout)) << alice->screenText();
  alice->press("shift+tab");  // input -> footer, still on "Добавить комнату"
  ASSERT_NO_FATAL_FAILURE(create("second"));
  EXPECT_FALSE(alice->find("said in first")) << alice->screenText();
  EXPECT_FALSE(alice->find("вы вошли в комнату \"first\"")) << alice->screenText();
}

TEST_F(ChatFlow, TwoUsersInAProtectedRoom) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  // Footer: "Войти в комнату", "Мои комнаты", "Добавить комнату".
  alice->press("right");
  alice->press("right");
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Создать комнату")) << alice->screenText();
  alice->type("chess");
  alice->press("tab");
  alice->type(kRoomPassword);
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("вы вошли в комнату \"chess\"", kServerTimeout))
      << alice->screenText();
  alice->press("tab");  // footer -> input
  for (int i = 1; i <= 55; ++i) send(*alice, (i < 10 ? "m0" : "m") + std::to_string(i));
  ASSERT_TRUE(alice->waitForText("вы: m55", kServerTimeout)) << alice->screenText();

  auto bob = registered("bob", "Боб");
  ASSERT_TRUE(bob);
  bob->press("enter");  // "Войти в комнату": the room browser
  ASSERT_TRUE(bob->waitForText("Поиск комнаты")) << bob->screenText();
  ASSERT_TRUE(bob->waitForText("пароль", kServerTimeout)) << bob->screenText();
  bob->type("CHE");
  bob->press("tab");
  bob->press("enter");
  ASSERT_TRUE(bob->waitForText("Введите пароль комнаты", kServerTimeout)) << bob->screenText();
  bob->type(kRoomPassword);
  bob->press("enter");
  // A room with history: the history that follows the entry notice starts the list afresh, so
  // the notice may be gone before a look at the screen could catch it.
  ASSERT_TRUE(bob->waitForText("Алиса: m55", kServerTimeout)) << bob->screenText();
  EXPECT_FALSE(bob->find("m05")) << "only the last page of history arrives at first";

  // PageUp to the top asks the server for the older page; more PageUps bring it into view.
  bool sawOldest = false;
  for (int i = 0; i < 40 && !sawOldest; ++i) {
    bob->press("pgup");
    sawOldest = bob->waitForText("Алиса: m01", 300ms);
  }
  EXPECT_TRUE(sawOldest) << bob->screenText();
  bob->press("end");

  bob->press("tab");  // footer -> input
  send(*bob, "hello from bob");
  ASSERT_TRUE(alice->waitForText("Боб: hello from bob", kServerTimeout)) << alice->screenText();
  EXPECT_TRUE(bob->waitForText("вы: hello from bob")) << bob->screenText();

  // A typing notice shows the spinner beside the typer in the other's member panel.
  bob->type("x");
  EXPECT_TRUE(alice->waitFor(
      [&] { return std::regex_search(rowWith(*alice, "  Боб"), std::regex("Боб +\\.")); }, 3s))
      << alice->screenText();
  bob->press("backspace");

  send(*bob, "/msg @alice secret note");
  EXPECT_TRUE(alice->waitForText("Боб (личное): secret note", kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(bob->waitForText("вы → alice: secret note", kServerTimeout)) << bob->screenText();

  // A third user, over the connection layer alone, sends a text carrying a screen clear and a
  // title change.
  const std::size_t before = alice->bytesWritten();
  RoomMember mallory = joinedMember(server_->address(), "mallory", "chess", kRoomPassword, "Мэл");
  ASSERT_TRUE(mallory.conn && mallory.history);
  ASSERT_EQ(
      net::Send(mallory.conn,
                {.Type = "room_msg", .Room = "chess", .Text = "boom\x1b[2J\x1b]0;pwned\x07tail"}),
      std::nullopt);
  EXPECT_TRUE(alice->waitForText("Мэл: boom", kServerTimeout)) << alice->screenText();
  net::Close(mallory.conn);
  const std::string drawn = alice->output().substr(before);
  EXPECT_EQ(drawn.find("\x1b]0;"), std::string::npos) << "no title change reached the terminal";
  EXPECT_EQ(drawn.find("pwned\x07"), std::string::npos);
  EXPECT_TRUE(alice->find("Алиса") || alice->find("вы: m55") || alice->find("Боб"))
      << "the screen was not cleared";
  EXPECT_TRUE(alice->find("Участники")) << alice->screenText();
}

}  // namespace
}  // namespace plumo::e2e
