// Room owners and moderators at work against plumo-server: renaming a room, setting and
// removing its password, deleting it, appointing a moderator who kicks and bans, lifting a
// ban, and the server operator closing and reopening a room. Runs inside a private session
// bus with a throwaway keyring (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "screen_controls.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

class RoomAdmin : public ServerScenario {
 protected:
  RoomAdmin() : ServerScenario("plumo-room-admin") {}

  static void createRoom(Session& s, std::string_view room) {
    ASSERT_TRUE(pressButton(s, "Добавить комнату"));
    ASSERT_TRUE(s.waitForText("Создать комнату")) << s.screenText();
    s.type(room);
    s.press("enter");
    ASSERT_TRUE(s.waitForText("вы вошли в комнату \"" + std::string(room) + "\"", kServerTimeout))
        << s.screenText();
  }

  static std::string statusInBrowser(Session& s, std::string_view room) {
    for (const std::string& row : s.screenRows()) {
      if (row.find(std::string(" ") + std::string(room) + " ") == std::string::npos) continue;
      for (const char* status : {"закрыта", "пароль", "открыта"}) {
        if (row.find(status) != std::string::npos) return status;
      }
    }
    return "";
  }
};

TEST_F(RoomAdmin, OwnerRenamesProtectsAndDeletesARoom) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  createRoom(*alice, "chess");
  auto bob = registered("bob", "Боб");
  ASSERT_TRUE(bob);
  joinRoom(*bob, "chess");
  ASSERT_TRUE(bob->waitForText("вы вошли в комнату \"chess\"", kServerTimeout))
      << bob->screenText();

  // Rename through "Мои комнаты": both users hear of the new name.
  ASSERT_TRUE(pressButton(*alice, "Мои комнаты"));
  ASSERT_TRUE(alice->waitForText("— переименовать")) << alice->screenText();
  alice->press("e");
  ASSERT_TRUE(alice->waitForText("Переименовать комнату")) << alice->screenText();
  ASSERT_TRUE(alice->waitForText("5 / 50")) << alice->screenText();
  for (int i = 0; i < 5; ++i) alice->press("backspace");
  alice->type("CHESS");
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Имя не изменилось")) << alice->screenText();
  for (int i = 0; i < 5; ++i) alice->press("backspace");
  alice->type("go");
  alice->press("enter");
  const std::string renamed = "Комната \"chess\" переименована в \"go\"";
  EXPECT_TRUE(alice->waitForText(renamed, kServerTimeout)) << alice->screenText();
  EXPECT_TRUE(bob->waitForText(renamed, kServerTimeout)) << bob->screenText();

  // A password: too short first, then set; the other member hears of it and the browser shows
  // the room protected.
  // The list is edited once the server's answer has brought the new name into it.
  ASSERT_TRUE(pressButton(*alice, "Мои комнаты"));
  ASSERT_TRUE(alice->waitFor(
      [&] {
        return alice->find("— переименовать") && alice->find(" go ") && !alice->find("chess");
      },
      kServerTimeout))
      << alice->screenText();
  alice->press("p");
  ASSERT_TRUE(alice->waitForText("Сменить пароль комнаты")) << alice->screenText();
  alice->type("abc");
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Пароль должен быть не короче 4 символов")) << alice->screenText();
  alice->type("d");
  alice->press("enter");
  EXPECT_TRUE(alice->waitForText("пароль комнаты \"go\" обновлён", kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(bob->waitForText("пароль комнаты \"go\" обновлён", kServerTimeout))
      << bob->screenText();
  ASSERT_TRUE(pressButton(*bob, "Войти в комнату"));
  EXPECT_TRUE(bob->waitFor([&] { return statusInBrowser(*bob, "go") == "пароль"; }, kServerTimeout))
      << bob->screenText();
  bob->press("esc");

  // An empty password field removes it.
  ASSERT_TRUE(pressButton(*alice, "Мои комнаты"));
  ASSERT_TRUE(alice->waitForText("— переименовать")) << alice->screenText();
  alice->press("p");
  ASSERT_TRUE(alice->waitForText("Сменить пароль комнаты")) << alice->screenText();
  alice->press("enter");
  EXPECT_TRUE(alice->waitForText("пароль комнаты \"go\" снят", kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(bob->waitForText("пароль комнаты \"go\" снят", kServerTimeout)) << bob->screenText();
  ASSERT_TRUE(pressButton(*bob, "Войти в комнату"));
  EXPECT_TRUE(
      bob->waitFor([&] { return statusInBrowser(*bob, "go") == "открыта"; }, kServerTimeout))
      << bob->screenText();
  bob->press("esc");

  // Deleting the only owned room closes the dialog; the member is put out of the room.
  createRoom(*alice, "spare");
  ASSERT_TRUE(pressButton(*alice, "Удалить комнату"));
  ASSERT_TRUE(alice->waitForText("Удалить можно только комнаты, где вы админ."))
      << alice->screenText();
  ASSERT_TRUE(alice->waitForText("spare  (админ)", kServerTimeout)) << alice->screenText();
  ASSERT_TRUE(selectRow(*alice, "go"));
  // Enter asks first; Esc answers no and deletes nothing.
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Удалить \"go\"? (Enter — да, Esc — нет)")) << alice->screenText();
  alice->press("esc");
  ASSERT_TRUE(alice->waitFor([&] { return !alice->find("Удалить \"go\"?"); }))
      << alice->screenText();
  EXPECT_TRUE(alice->find("> go")) << alice->screenText();
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Удалить \"go\"?")) << alice->screenText();
  alice->press("enter");
  EXPECT_TRUE(bob->waitForText("Комната \"go\" удалена", kServerTimeout)) << bob->screenText();
  EXPECT_TRUE(bob->waitForText("Комната не выбрана")) << bob->screenText();
  EXPECT_TRUE(alice->waitFor([&] { return !alice->find("go  (админ)"); })) << alice->screenText();
  // The selection did not move on to the next room: Enter deletes nothing now.
  EXPECT_FALSE(alice->find("> spare")) << alice->screenText();
  alice->press("enter");
  EXPECT_FALSE(alice->waitForText("Удалить \"spare\"?", 1s)) << alice->screenText();
  ASSERT_TRUE(selectRow(*alice, "spare"));
  alice->press("enter");
  ASSERT_TRUE(alice->waitForText("Удалить \"spare\"?")) << alice->screenText();
  alice->press("enter");
  EXPECT_TRUE(alice->waitFor([&] { return !alice->find("Удалить можно только"); }))
      << "the last owned room is gone: the dialog closes\n"
      << alice->screenText();
  EXPECT_TRUE(alice->waitForText("Комната не выбрана")) << alice->screenText();
}

TEST_F(RoomAdmin, ModeratorKicksAndBansOwnerUnbansOperatorClosesAndReopens) {
  auto alice = registered("alice", "Алиса");
  ASSERT_TRUE(alice);
  createRoom(*alice, "club");
  auto bob = registered("bob", "Боб");
  ASSERT_TRUE(bob);
  joinRoom(*bob, "club");
  ASSERT_TRUE(bob->waitForText("вы вошли в комнату \"club\"", kServerTimeout)) << bob->screenText();
  auto carol = registered("carol", "Кэрол");
  ASSERT_TRUE(carol);
  joinRoom(*carol, "club");
  ASSERT_TRUE(carol->waitForText("вы вошли в комнату \"club\"", kServerTimeout))
      << carol->screenText();

  // Before the promotion Bob is refused the dialog.
  bob->press("ctrl+a");
  EXPECT_TRUE(bob->waitForText("[!] Админка доступна только владельцу")) << bob->screenText();

  alice->press("ctrl+a");
  ASSERT_TRUE(alice->waitForText("Админка комнаты club")) << alice->screenText();
  ASSERT_TRUE(alice->waitForText("Кэрол")) << alice->screenText();
  ASSERT_TRUE(selectRow(*alice, "Алиса"));
  alice->press("k");
  EXPECT_TRUE(alice->waitForText("Нельзя кикнуть себя")) << alice->screenText();
  ASSERT_TRUE(selectRow(*alice, "Боб"));
  alice->press("m");
  EXPECT_TRUE(alice->waitForText("Боб  (модератор)", kServerTimeout)) << alice->screenText();
  alice->press("esc");

  bob->press("ctrl+a");
  ASSERT_TRUE(bob->waitForText("Админка комнаты club")) << bob->screenText();
  EXPECT_FALSE(bob->find("сделать модером")) << "a moderator's help line";
  bob->press("m");
  EXPECT_TRUE(bob->waitForText("Только владелец может назначать модераторов")) << bob->screenText();
  ASSERT_TRUE(selectRow(*bob, "Кэрол"));
  bob->press("л");  // "k" on the Russian layout
  EXPECT_TRUE(carol->waitForText("[X] Вас кикнули из комнаты: club", kServerTimeout))
      << carol->screenText();
  EXPECT_TRUE(bob->waitFor([&] { return !bob->find("Кэрол"); }, kServerTimeout))
      << "the member list comes anew from the server\n"
      << bob->screenText();

  joinRoom(*carol, "club");
  ASSERT_TRUE(carol->waitForText("вы вошли в комнату \"club\"", kServerTimeout))
      << carol->screenText();
  ASSERT_TRUE(bob->waitForText("Кэрол", kServerTimeout)) << bob->screenText();
  ASSERT_TRUE(selectRow(*bob, "Кэрол"));
  bob->press("b");
  EXPECT_TRUE(carol->waitForText("[X] Вас кикнули из комнаты: club", kServerTimeout))
      << carol->screenText();
  bob->press("esc");  // the notice lines are behind the dialog
  EXPECT_TRUE(
      bob->waitForText("Пользователь \"carol\" заблокирован в комнате \"club\"", kServerTimeout))
      << bob->screenText();
  joinRoom(*carol, "club");
  // The refusal is shown in the open browser's error line, and stays in the message list.
  const std::string banned = "Вы заблокированы в комнате \"club\"";
  EXPECT_TRUE(carol->waitFor(
      [&] {
        for (const std::string& row : carol->screenRows()) {
          if (row.find(banned) != std::string::npos &&
              row.find("[!] " + banned) == std::string::npos)
            return carol->find("Поиск комнаты").has_value();
        }
        return false;
      },
      kServerTimeout))
      << carol->screenText();
  carol->press("esc");
  EXPECT_TRUE(carol->waitForText("[!] " + banned, kServerTimeout)) << carol->screenText();

  // The owner lists the bans and lifts the only one: the dialog returns to the members.
  alice->press("ctrl+a");
  ASSERT_TRUE(alice->waitForText("Админка комнаты club")) << alice->screenText();
  alice->press("l");
  ASSERT_TRUE(alice->waitForText("Забаненные:", kServerTimeout)) << alice->screenText();
  ASSERT_TRUE(alice->waitForText("> Кэрол")) << alice->screenText();
  alice->press("u");
  EXPECT_TRUE(alice->waitForText("Участники:")) << alice->screenText();
  alice->press("esc");
  EXPECT_TRUE(alice->waitForText("Пользователь \"carol\" разблокирован", kServerTimeout))
      << alice->screenText();
  joinRoom(*carol, "club");
  EXPECT_TRUE(carol->waitForText("вы вошли в комнату \"club\"", kServerTimeout))
      << carol->screenText();

  // The operator closes and reopens the room; everyone in it is told.
  ASSERT_TRUE(server_->command("close club"));
  EXPECT_TRUE(alice->waitForText("Комната \"club\" закрыта", kServerTimeout))
      << alice->screenText();
  EXPECT_TRUE(carol->waitForText("Комната \"club\" закрыта", kServerTimeout))
      << carol->screenText();
  ASSERT_TRUE(server_->command("open club"));
  EXPECT_TRUE(bob->waitForText("Комната \"club\" открыта", kServerTimeout)) << bob->screenText();
}

}  // namespace
}  // namespace plumo::e2e
