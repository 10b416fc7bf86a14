// The real client on small and changing terminals against plumo-server: the registration
// form's answers on 80 x 24, every footer button reachable and seen, a long message read
// whole across resizes, and the notice below the smallest size with nothing lost behind it.
// Runs inside a private session bus with a throwaway keyring (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>

#include "plumo_session.hpp"
#include "registered_client.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

using namespace std::chrono_literals;

constexpr TerminalSize kDefaultTerminal{.rows = 24, .cols = 80};
constexpr int kFooterButtonBackground = 212;

class WindowSizes : public ServerScenario {
 protected:
  WindowSizes() : ServerScenario("plumo-sizes") {}

  static void joinRoom(Session& s, std::string_view room) {
    s.press("enter");  // "Войти в комнату": the room browser
    ASSERT_TRUE(s.waitForText("Поиск комнаты")) << s.screenText();
    // Enter before the server's list has come finds no room.
    ASSERT_TRUE(s.waitForText(room, kServerTimeout)) << s.screenText();
    s.type(room);
    s.press("tab");
    s.press("enter");
    ASSERT_TRUE(s.waitForText("вы вошли в комнату \"" + std::string(room) + "\"", kServerTimeout))
        << s.screenText();
  }

  // Words of five cells, none a part of another, so that each is found on the screen only
  // where the message shows it.
  static std::string longMessage(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      text += "w" + std::string(i < 10 ? "00" : (i < 100 ? "0" : "")) + std::to_string(i);
    }
    return text;
  }

  static std::string missingWords(const Session& s, int words) {
    std::string missing;
    for (int i = 0; i < words; ++i) {
      const std::string word =
          "w" + std::string(i < 10 ? "00" : (i < 100 ? "0" : "")) + std::to_string(i);
      if (!s.find(word)) missing += word + " ";
    }
    return missing;
  }
};

TEST_F(WindowSizes, RegistrationAnswersAreSeenOn80By24) {
  auto s = startClient(root_.path() / "anna", "127.0.0.1:1", kDefaultTerminal);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("Регистрация", kStartTimeout)) << s->screenText();
  s->press("enter");
  ASSERT_TRUE(s->waitForText("Сервер:")) << s->screenText();
  s->type("anna");
  s->press("down");
  s->type("Анна");
  s->press("down");
  s->press("down");
  s->press("down");
  s->type("abc");
  s->press("enter");
  EXPECT_TRUE(s->waitForText("Пароль минимум 4 символа")) << s->screenText();
  EXPECT_TRUE(s->find("Пароль:")) << "the focused field stays in sight\n" << s->screenText();

  // Nothing listens on port 1: the registration cannot reach its server.
  s->type("d");
  s->press("enter");
  EXPECT_TRUE(s->waitForText("недоступен", kServerTimeout)) << s->screenText();
  EXPECT_TRUE(s->waitForText("сеть работает")) << "the whole message\n" << s->screenText();
  EXPECT_TRUE(s->find("Пароль сохраняется")) << s->screenText();
}

TEST_F(WindowSizes, EveryFooterButtonIsSeenSelectedOn80By24) {
  auto owner = registered("olga", "Ольга", kDefaultTerminal);
  ASSERT_TRUE(owner);
  createRoomFromFooter(*owner, "sizes");  // the owner also has "Админка"
  const std::vector<std::string> labels = {
      "Войти в комнату", "Мои комнаты", "Добавить комнату", "Удалить комнату", "Админка",
      "Помощь",          "Выход"};
  // The footer keeps its focus through the room's creation; its selection is on the third.
  for (int step = 0; step < 9; ++step) {
    const std::string& label = labels[static_cast<std::size_t>((2 + step) % labels.size())];
    const bool seen = owner->waitFor([&] {
      const std::optional<Position> at = owner->find(label);
      return at && at->row >= owner->rows() - 3 &&
             owner->cell(at->row, at->col).bg == kFooterButtonBackground;
    });
    EXPECT_TRUE(seen) << label << "\n" << owner->screenText();
    owner->press("right");
  }
  EXPECT_TRUE(owner->find("PageUp/PageDown")) << owner->screenText();
  EXPECT_TRUE(owner->find("перенос строки")) << "the key help is whole\n" << owner->screenText();
}

TEST_F(WindowSizes, ALongMessageIsReadWholeAfterResizes) {
  constexpr int kWords = 50;  // 299 characters
  auto reader = registered("rita", "Рита", {.rows = 40, .cols = 120});
  ASSERT_TRUE(reader);
  createRoomFromFooter(*reader, "long");
  auto writer = registered("wera", "Вера");
  ASSERT_TRUE(writer);
  joinRoom(*writer, "long");
  writer->press("tab");  // footer -> input
  send(*writer, longMessage(kWords));
  ASSERT_TRUE(reader->waitForText("Вера: w000", kServerTimeout)) << reader->screenText();
  EXPECT_EQ(missingWords(*reader, kWords), "") << reader->screenText();

  for (const TerminalSize size : {TerminalSize{24, 80}, TerminalSize{40, 120}, {24, 80}}) {
    reader->resize(size.rows, size.cols);
    EXPECT_TRUE(reader->waitFor([&] { return missingWords(*reader, kWords).empty(); }))
        << size.cols << "x" << size.rows << ": " << missingWords(*reader, kWords) << "\n"
        << reader->screenText();
  }
  send(*writer, "after the resizes");
  EXPECT_TRUE(reader->waitForText("Вера: after the resizes", kServerTimeout))
      << "the view still follows the newest line\n"
      << reader->screenText();
}

TEST_F(WindowSizes, BelowTheSmallestSizeANoticeAndNothingLost) {
  auto reader = registered("nina", "Нина", kDefaultTerminal);
  ASSERT_TRUE(reader);
  createRoomFromFooter(*reader, "small");
  auto writer = registered("vera", "Вера");
  ASSERT_TRUE(writer);
  joinRoom(*writer, "small");

  reader->resize(10, 30);
  ASSERT_TRUE(reader->waitForText("слишком маленькое")) << reader->screenText();
  EXPECT_TRUE(reader->find("70×18")) << reader->screenText();
  writer->press("tab");  // footer -> input
  send(*writer, "while it was small");
  reader->press("tab");  // would move the focus to the input
  send(*reader, "typed blind");
  reader->idle(500ms);
  EXPECT_TRUE(reader->find("слишком маленькое")) << reader->screenText();

  reader->resize(24, 80);
  EXPECT_TRUE(reader->waitForText("Вера: while it was small")) << reader->screenText();
  EXPECT_TRUE(writer->waitForText("вы: while it was small")) << writer->screenText();
  writer->idle(500ms);
  EXPECT_FALSE(writer->find("typed blind")) << "keys under the notice send nothing";
  EXPECT_FALSE(reader->find("typed blind")) << reader->screenText();
}

}  // namespace
}  // namespace plumo::e2e
