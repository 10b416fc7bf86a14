// Two real clients and plumo-server: the owner deletes a room from "Мои комнаты" after
// answering its question, and both clients leave the room; the other member's own list
// refuses to edit a room that is not theirs. Runs inside a private session bus with a
// throwaway keyring (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

class MyRoomsFlow : public ServerScenario {
 protected:
  MyRoomsFlow() : ServerScenario("plumo-my-rooms") {}

  // Both clients on an 80x24 terminal.
  std::unique_ptr<Session> registered(std::string_view login, std::string_view display) {
    return ServerScenario::registered(login, display, {.rows = 24, .cols = 80});
  }

  // The my-rooms table: only it has a rights column.
  static bool openMyRooms(Session& s) {
    s.press("enter");
    return s.waitForText("Права", kServerTimeout);
  }
};

TEST_F(MyRoomsFlow, OwnerDeletesARoomAfterTheQuestion) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(createRoomFromFooter(*alice, "chess"));

  auto bob = registered("bob", "Боб");
  ASSERT_TRUE(bob);
  bob->press("enter");  // "Войти в комнату": the room browser
  ASSERT_TRUE(bob->waitForText("Поиск комнаты")) << bob->screenText();
  ASSERT_TRUE(bob->waitForText("chess", kServerTimeout)) << bob->screenText();
  bob->press("tab");
  bob->press("enter");
  ASSERT_TRUE(bob->waitForText("вы вошли в комнату \"chess\"", kServerTimeout))
      << bob->screenText();
  bob->press("tab");  // footer -> input
  bob->type("hello from bob");
  bob->press("enter");
  ASSERT_TRUE(alice->waitForText("Боб: hello from bob", kServerTimeout)) << alice->screenText();

  // Bob's own list: the room is someone else's, so it cannot be renamed.
  bob->press("tab");
  bob->press("tab");    // input -> members -> footer
  bob->press("right");  // "Мои комнаты"
  ASSERT_TRUE(openMyRooms(*bob)) << bob->screenText();
  ASSERT_TRUE(bob->waitForText("Пользователь")) << bob->screenText();
  bob->press("e");
  EXPECT_TRUE(bob->waitForText("Редактировать можно только свои комнаты")) << bob->screenText();
  bob->press("esc");
  ASSERT_TRUE(bob->waitForText("Участники")) << bob->screenText();

  alice->press("left");  // from "Добавить комнату" to "Мои комнаты"
  ASSERT_TRUE(openMyRooms(*alice)) << alice->screenText();
  ASSERT_TRUE(alice->waitForText("Админ")) << alice->screenText();
  alice->press("в");  // "d" on the Russian layout
  ASSERT_TRUE(alice->waitForText("Удалить \"chess\"? (Enter — да, Esc — нет)"))
      << alice->screenText();
  alice->press("esc");
  ASSERT_TRUE(alice->waitForText("переименовать")) << alice->screenText();
  EXPECT_FALSE(alice->find("Удалить \"chess\"?"));
  EXPECT_TRUE(alice->find("Админ")) << "Esc keeps the room";

  alice->press("d");
  ASSERT_TRUE(alice->waitForText("Удалить \"chess\"?")) << alice->screenText();
  alice->press("enter");
  EXPECT_TRUE(alice->waitForText("Комната \"chess\" удалена", kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(alice->waitForText("Комната не выбрана")) << "the only room gone, the dialog closed";

  EXPECT_TRUE(bob->waitForText("Комната \"chess\" удалена", kServerTimeout)) << bob->screenText();
  EXPECT_TRUE(bob->waitForText("Комната не выбрана")) << bob->screenText();
  EXPECT_FALSE(bob->find("hello from bob")) << "the room's lines are gone";
  ASSERT_TRUE(openMyRooms(*bob)) << bob->screenText();
  EXPECT_TRUE(bob->waitForText("(нет комнат)")) << bob->screenText();
}

}  // namespace
}  // namespace plumo::e2e
