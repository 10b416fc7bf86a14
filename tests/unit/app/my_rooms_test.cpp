/*
 * Tests the my-rooms dialog: first the size arithmetic of myRoomsSizes, then the dialog on the
 * ChatTest screen with a room history stored in a temporary folder. Each test fills the history
 * with server-style room summaries and remembered passwords through open. open presses Enter on
 * the footer button and clears what was sent so far, so conn->sent holds only what the dialog
 * itself sends. The assertions read the drawn screen row by row, along with the model's myRooms,
 * editRoom and history state. They cover layout, selection scrolling, command letters in Latin and
 * Russian layouts, deleting, joining, password prompts and key logging.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dialogs/my_rooms_layout.hpp"
#include "chat_fixture.hpp"
#include "platform/log.hpp"
#include "store/memory_credential_store.hpp"
#include "support/temp_dir.hpp"

namespace plumo::chat_test {
namespace {

// One terminal size, and the dialog size, inner width, name column width, count of visible rows
// and narrow flag expected for it.
struct SizeCase {
  int width, height;
  int w, h, innerW, nameW, visible;
  bool narrow;
};

TEST(MyRoomsSizes, FollowTheTerminal) {
  // The 0 by 0 case pins the smallest dialog, 40 by 12 with two visible rows.
  const SizeCase cases[] = {
      {80, 24, 72, 21, 64, 21, 6, false},
      {200, 60, 180, 54, 172, 129, 39, false},
      {66, 20, 59, 18, 51, 16, 3, true},
      {0, 0, 40, 12, 32, 16, 2, true},
  };
  for (const SizeCase& c : cases) {
    const MyRoomsSizes s = myRoomsSizes(c.width, c.height);
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(s.w, c.w) << label;
    EXPECT_EQ(s.h, c.h) << label;
    EXPECT_EQ(s.innerW, c.innerW) << label;
    EXPECT_EQ(s.nameW, c.nameW) << label;
    EXPECT_EQ(s.visible, c.visible) << label;
    EXPECT_EQ(s.narrow, c.narrow) << label;
    if (!c.narrow) {
      // In a wide layout the four columns and three 3-cell separators fill the inner width
      // exactly; at 80 by 24 that total is 64.
      EXPECT_EQ(s.nameW + 3 + s.onlineW + 3 + s.statusW + 3 + s.rightsW, s.innerW) << label;
    }
  }
}

// The chat screen of "me" with a room history store and the my-rooms dialog open.
class MyRoomsTest : public ChatTest {
 protected:
  // Profiles live in the test's temporary folder with credentials held in memory, and the history
  // is loaded for "me". Focus starts on the footer, where open presses Enter.
  MyRoomsTest() {
    profiles = std::make_shared<store::ProfileStore>(
        folder.string(), std::make_shared<store::MemoryCredentialStore>());
    model.history = std::make_shared<store::History>(store::loadHistory(*profiles, "me"));
    model.focus = focusFooter;
  }

  // The tests fill these fields by position: name, admin, password, protected mark, moderator,
  // closed.
  struct Room {
    std::string name;
    bool admin = false;
    std::string password = "";
    bool protectedRoom = false;
    bool moderator = false;
    bool closed = false;
  };

  // The rooms as the server lists them, then the footer button that opens the dialog.
  void open(const std::vector<Room>& list) {
    std::vector<store::RoomSummary> summaries;
    for (const Room& r : list) {
      // Only the flags go to ReplaceMyRooms. Passwords are stored apart through RememberRoom, so a
      // room can have a password without the protected mark.
      summaries.push_back({r.name, r.protectedRoom, r.admin, r.moderator, r.closed});
    }
    model.history->ReplaceMyRooms(summaries);
    for (const Room& r : list) {
      if (!r.password.empty()) model.history->RememberRoom(r.name, r.password, false);
    }
    model.footerIdx = btnMyRooms;
    press("enter");
    // An ASSERT in a void helper returns only from open, and the test body carries on.
    ASSERT_EQ(model.md, modeMyRooms);
    // Drops what was sent while opening, so each test sees only what the dialog sends.
    conn->sent.clear();
  }
  // The dialog opened again over the rooms remembered now.
  void reopen() {
    // Calls openMyRooms directly, with no footer key and no ReplaceMyRooms, so the list comes from
    // what the history holds after the earlier steps.
    model.openMyRooms();
    conn->sent.clear();
  }

  std::vector<std::string> rows() {
    std::vector<std::string> out;
    std::istringstream in(screen());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Returns the first screen row containing text, or an empty string, so a failed check prints an
  // empty row.
  std::string rowWith(std::string_view text) {
    for (const std::string& row : rows()) {
      if (row.find(text) != std::string::npos) return row;
    }
    return "";
  }
  bool shows(std::string_view text) { return screen().find(text) != std::string::npos; }

  // Declared before folder, which is built from its path: members are initialised in declaration
  // order, so swapping the two would read temp_ before it exists.
  test_support::TempDir temp_{"plumo-my-rooms"};
  std::filesystem::path folder = temp_.path() / "profiles";  // made by the store
  std::shared_ptr<store::ProfileStore> profiles;
};

TEST_F(MyRoomsTest, TableAt80By24) {
  std::vector<Room> list;
  for (char c = 'a'; c <= 'h'; ++c) list.push_back({std::string("room-") + c});
  list[0].name = std::string(20, 'n');        // name width - 1: shown whole
  list[1].name = "o" + std::string(20, 'x');  // one longer: loses its last character
  open(list);

  const std::string dialog = model.viewMyRoomsModal();
  EXPECT_EQ(tui::width(dialog), 74);
  EXPECT_EQ(tui::height(dialog), 23);
  EXPECT_EQ(rows().size(), 24u);

  EXPECT_NE(rowWith(" Мои комнаты").find("│  │  Мои комнаты"), std::string::npos)
      << rowWith(" Мои комнаты");
  const std::string title = rowWith("Название");
  // The header strings are padded to the column widths of the 80 by 24 size case, with " │ "
  // between the columns.
  EXPECT_NE(title.find(" Название" + std::string(13, ' ') + "│ Онлайн  │ Статус       │ Права" +
                       std::string(11, ' ') + "│"),
            std::string::npos)
      << title;
  std::string rule;
  for (int i = 0; i < 61; ++i) rule += "┄";
  EXPECT_NE(rowWith("┄").find(rule + " "), std::string::npos) << rowWith("┄");
  EXPECT_NE(rowWith("nnnnnnnnnnnnnnnnnnnn").find(" " + std::string(20, 'n') + " │"),
            std::string::npos);
  // A name one character past the column keeps "o" and 19 x's.
  EXPECT_NE(rowWith("oxxx").find(" o" + std::string(19, 'x') + " │"), std::string::npos)
      << rowWith("oxxx");
  // Rows 1 to 6 of 8 match the six visible rows at 80 by 24.
  EXPECT_TRUE(shows(" 1–6 из 8"));
  EXPECT_FALSE(shows("room-g")) << "six rows are drawn";
  EXPECT_TRUE(shows("room-f"));
}

TEST_F(MyRoomsTest, StatusRightsAndOnlineColumns) {
  // Online counts come from the member lists the model holds: two in Chess, one in Poker, and none
  // for rooms the model has no entry for.
  enterRoom("Chess", {{"1", "me", "Я", false, true}, {"2", "bob", "Боб", true, false}});
  // The key is "poker" while the list says "Poker", yet its one member is counted, so the lookup
  // ignores case.
  model.rooms["poker"] = std::make_shared<roomInfo>(roomInfo{"Poker", "", {{"3", "ME", "Я"}}});
  // By position, Closed has a password, the protected mark and the closed flag. Go is admin and
  // protected, Mine is moderator, and Poker has only a remembered password.
  open({{"Chess"},
        {"Closed", false, "pw", true, false, true},
        {"Go", true, "", true},
        {"Mine", false, "", false, true},
        {"Poker", false, "remembered"}});
  struct Case {
    std::string room, online, status, rights;
  };
  const Case cases[] = {
      {"Chess", "2", "открыта", "Модератор"},      // moderator by the member list
      {"Closed", "0", "закрыта", "Пользователь"},  // closed wins over the password
      {"Go", "0", "пароль", "Админ"},
      {"Mine", "0", "открыта", "Модератор"},     // moderator by the remembered flag
      {"Poker", "1", "пароль", "Пользователь"},  // a remembered password, no protected mark
  };
  for (const Case& c : cases) {
    std::string expected = " " + c.room;
    // Each row is found by its name padded to 20 characters, which makes the match unique.
    expected += std::string(static_cast<std::size_t>(21 - 1 - c.room.size()), ' ');
    const std::string row = rowWith(expected + " │");
    EXPECT_NE(row.find("│ " + c.status), std::string::npos) << row;
    EXPECT_NE(row.find("│ " + c.rights), std::string::npos) << row;
    EXPECT_NE(row.find("│    " + c.online + "    │"), std::string::npos) << row;
  }
}

TEST_F(MyRoomsTest, NarrowColumnsAndAWideTerminal) {
  model.Update(tui::WindowSizeEvent{70, 24});
  open({{"Chess", true}, {"Go"}});
  const std::string title = rowWith("Название");
  // At width 70 the columns shrink: the online header is cut to "Онлай" and the rule is 51 cells
  // long.
  EXPECT_NE(title.find(" Название" + std::string(8, ' ') + "│ Онлай │ Статус     │ Права" +
                       std::string(10, ' ')),
            std::string::npos)
      << title;
  std::string rule;
  for (int i = 0; i < 51; ++i) rule += "┄";
  EXPECT_NE(rowWith("┄").find(rule + " "), std::string::npos) << rowWith("┄");
  EXPECT_NE(
      rowWith(" Chess").find(" Chess" + std::string(11, ' ') + "│   0   │ открыта    │ Админ"),
      std::string::npos)
      << rowWith(" Chess");

  // Narrower still (the dialog as drawn; the screen shows the size notice there), the narrow
  // rows are cut to the table instead of wrapping.
  model.Update(tui::WindowSizeEvent{60, 24});
  const std::string narrow = tui::stripAnsi(model.viewMyRoomsModal());
  EXPECT_EQ(tui::width(narrow), 56);
  // At 60 columns the dialog is 56 wide, and the rights text is cut to six letters inside its
  // column.
  EXPECT_NE(narrow.find("│ Пользо │"), std::string::npos) << narrow;

  model.Update(tui::WindowSizeEvent{200, 60});
  const std::string dialog = model.viewMyRoomsModal();
  // At 200 by 60 the dialog is two cells wider and two rows taller than the 180 by 54 size case.
  EXPECT_EQ(tui::width(dialog), 182);
  EXPECT_EQ(tui::height(dialog), 56);
  EXPECT_TRUE(
      shows("Enter  — войти,  E  — переименовать,  P  — пароль,  D  — удалить,  Esc  — закрыть"))
      << "the key help fits on one line";
}

TEST_F(MyRoomsTest, SelectionStaysWithinTheDrawnRows) {
  std::vector<Room> list;
  for (char c = 'a'; c <= 'h'; ++c) list.push_back({std::string("room-") + c});
  open(list);
  // Five steps, alternating "j" and "down", reach row 5, the last drawn row, so the list does not
  // scroll yet.
  for (int i = 0; i < 5; ++i) press(i % 2 ? "down" : "j");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 5);
  EXPECT_EQ(model.myRooms.myRoomsScroll, 0) << "row 6 is the last drawn";
  press("о");  // j on the Russian layout
  EXPECT_EQ(model.myRooms.myRoomsIdx, 6);
  // Moving to row 6 scrolls the list by one, and the counter becomes 2–7.
  EXPECT_EQ(model.myRooms.myRoomsScroll, 1);
  EXPECT_TRUE(shows(" 2–7 из 8"));
  press("down");
  press("down");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 7) << "the last row stops it";
  // Seven steps, alternating "k" and "up", bring the selection from 7 back to 0; "л", which is k
  // on the Russian layout, then stays at 0.
  for (int i = 0; i < 7; ++i) press(i % 2 ? "up" : "k");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 0);
  EXPECT_EQ(model.myRooms.myRoomsScroll, 0);
  press("л");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 0);
}

TEST_F(MyRoomsTest, CommandLettersInBothLayoutsAndCases) {
  // Each command comes in the Latin and Russian letter on the same key, each in lower and upper
  // case.
  const std::pair<const char*, const char*> cases[] = {
      {"e", "rename"},   {"E", "rename"},   {"у", "rename"},   {"У", "rename"},
      {"p", "password"}, {"P", "password"}, {"з", "password"}, {"З", "password"},
      {"d", "delete"},   {"D", "delete"},   {"в", "delete"},   {"В", "delete"},
  };
  open({{"Шахматы", true}});
  for (const auto& [letter, action] : cases) {
    // Stale values are put in the edit fields before each letter, so every press shows that
    // opening rename or password clears them.
    model.md = modeMyRooms;
    model.myRooms.confirmDeleteRoom.clear();
    model.editRoom.editRoomMode = "x";
    model.editRoom.editRoomPass = "old";
    model.createForm.modalIdx = 1;
    press(letter);
    // On an own room, delete only asks, so the mode stays and the question names the room.
    if (std::string(action) == "delete") {
      EXPECT_EQ(model.md, modeMyRooms) << letter;
      EXPECT_EQ(model.myRooms.confirmDeleteRoom, "Шахматы") << letter;
      continue;
    }
    EXPECT_EQ(model.md, modeEditRoom) << letter;
    EXPECT_EQ(model.editRoom.editRoomMode, action) << letter;
    EXPECT_EQ(model.editRoom.editRoomPass, "") << letter;
    EXPECT_EQ(model.createForm.modalIdx, 0) << letter;
    if (std::string(action) == "rename") {
      EXPECT_EQ(model.editRoom.editRoomName, "Шахматы") << letter;
      // "Шахматы" is seven letters but fourteen UTF-8 bytes, so the cursor counts letters.
      EXPECT_EQ(model.editRoom.editCursor, 7) << "characters, not bytes";
    } else {
      EXPECT_EQ(model.editRoom.editRoomName, "") << letter;
      EXPECT_EQ(model.editRoom.editCursor, 0) << letter;
    }
  }
  EXPECT_TRUE(conn->sent.empty());
}

TEST_F(MyRoomsTest, OthersRoomsCannotBeEditedAndAreOnlyForgotten) {
  open({{"Alpha"}, {"Beta"}});
  // Alpha is not marked admin, so rename and password are refused with an error and the dialog
  // stays open.
  press("e");
  EXPECT_EQ(model.modalErr, "Редактировать можно только свои комнаты");
  EXPECT_TRUE(shows("Редактировать можно только свои комнаты"));
  press("p");
  EXPECT_EQ(model.modalErr, "Менять пароль можно только у своих комнат");
  EXPECT_EQ(model.md, modeMyRooms);

  press("down");
  press("d");  // forgets "Beta" at once, no question
  EXPECT_EQ(model.modalErr, "");
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "");
  EXPECT_EQ(model.history->MyRooms().count("beta"), 0u);
  ASSERT_EQ(model.myRooms.myRoomsList.size(), 1u);
  EXPECT_EQ(model.myRooms.myRoomsIdx, 0) << "the selection moves up from past the end";
  EXPECT_FALSE(shows("Beta"));
  press("d");
  EXPECT_EQ(model.md, modeNone) << "the last room forgotten closes the dialog";
  EXPECT_TRUE(model.history->MyRooms().empty());
  EXPECT_TRUE(conn->sent.empty()) << "nothing goes to the server";
}

TEST_F(MyRoomsTest, DeletingAnOwnRoomAsksFirst) {
  open({{"Chess", true}, {"Go", true}});
  // Current and pending room differ in case from "Chess", and both are cleared below, so the match
  // ignores case.
  model.currentRoom = "CHESS";
  model.pendingRoom = "chess";
  press("d");
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "Chess");
  EXPECT_TRUE(shows("Удалить \"Chess\"? (Enter — да, Esc — нет)"));
  EXPECT_FALSE(shows("— переименовать")) << "the question replaces the key help";
  // While the question is open, every other key is ignored: the selection, the mode and the
  // question stay as they were.
  for (const char* ignored : {"down", "e", "d", "x", "up", "tab"}) press(ignored);
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "Chess");
  EXPECT_EQ(model.md, modeMyRooms);
  EXPECT_EQ(model.myRooms.myRoomsIdx, 0);

  press("esc");
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "");
  EXPECT_EQ(model.md, modeMyRooms) << "Esc only drops the question";
  EXPECT_EQ(model.myRooms.myRoomsList.size(), 2u);
  EXPECT_TRUE(conn->sent.empty());

  press("d");
  // With the connection closed, Enter reports the error and keeps both rooms. The question stays
  // open, so the next Enter tries again.
  conn->open = false;
  press("enter");
  EXPECT_EQ(model.modalErr, "Нет соединения с сервером");
  EXPECT_EQ(model.history->MyRooms().size(), 2u);
  conn->open = true;

  // The request goes out, and the room leaves history, the list, and the current and pending room
  // at once, before any answer arrives.
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "delete_room");
  EXPECT_EQ(conn->sent[0].Room, "Chess");
  EXPECT_EQ(model.currentRoom, "");
  EXPECT_EQ(model.pendingRoom, "");
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "");
  EXPECT_EQ(model.modalErr, "");
  EXPECT_EQ(model.history->MyRooms().count("chess"), 0u);
  ASSERT_EQ(model.myRooms.myRoomsList.size(), 1u);
  EXPECT_EQ(model.md, modeMyRooms);

  // "в" is d on the Russian layout; deleting Go, the last room, closes the dialog.
  press("в");
  press("enter");
  EXPECT_EQ(model.md, modeNone) << "deleting the last room closes the dialog";
}

TEST_F(MyRoomsTest, ReopeningForgetsAQuestionLeftOpen) {
  open({{"Chess", true}});
  press("d");
  model.myRooms.myRoomsPassMode = true;
  model.myRooms.myRoomsPassVal = "typed";
  model.md = modeNone;  // closed from outside, e.g. by a kick
  open({{"Chess", true}});
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "");
  EXPECT_FALSE(model.myRooms.myRoomsPassMode);
  EXPECT_EQ(model.myRooms.myRoomsPassVal, "");
  // With the question gone, Enter acts on the list, and no delete_room goes out.
  press("enter");
  for (const auto& sent : conn->sent) EXPECT_NE(sent.Type, "delete_room");
}

TEST_F(MyRoomsTest, EnterJoinsTheSelectedRoom) {
  // Chess has a remembered password, so Enter joins at once with it.
  open({{"Chess", false, "pw1234", true}, {"Go"}, {"Here"}});
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "join_room");
  EXPECT_EQ(conn->sent[0].Room, "Chess");
  EXPECT_EQ(conn->sent[0].Password, "pw1234");
  EXPECT_EQ(model.pendingRoom, "Chess");
  EXPECT_EQ(model.md, modeNone);

  reopen();
  // A stale pendingJoinPass is cleared by a join that has no password.
  model.pendingJoinPass = "left over";
  press("down");
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Room, "Go");
  EXPECT_EQ(conn->sent[0].Password, "");
  EXPECT_EQ(model.pendingJoinPass, "") << "no password of an earlier join is remembered for it";

  reopen();
  // "HERE" matches "Here" despite the case, so Enter only closes the dialog.
  model.currentRoom = "HERE";
  model.myRooms.myRoomsIdx = 2;
  press("enter");
  EXPECT_EQ(model.md, modeNone) << "the room the user is in: the dialog just closes";
  EXPECT_TRUE(conn->sent.empty());

  reopen();
  conn->open = false;
  press("enter");
  EXPECT_EQ(model.modalErr, "Нет соединения с сервером");
  EXPECT_EQ(model.md, modeMyRooms);
}

TEST_F(MyRoomsTest, EmptyListShowsANoteAndIgnoresCommands) {
  open({});
  EXPECT_TRUE(shows(" (нет комнат)"));
  // With no rows, Enter and every command and arrow key do nothing, and only Esc closes.
  for (const char* k : {"enter", "e", "p", "d", "down", "up"}) press(k);
  EXPECT_EQ(model.md, modeMyRooms);
  EXPECT_EQ(model.modalErr, "");
  EXPECT_EQ(model.myRooms.confirmDeleteRoom, "");
  EXPECT_TRUE(conn->sent.empty());
  press("esc");
  EXPECT_EQ(model.md, modeNone);
}

TEST_F(MyRoomsTest, AProtectedRoomWithoutPasswordAsksForIt) {
  open({{"Vault", false, "", true}});
  press("enter");
  EXPECT_TRUE(conn->sent.empty()) << "a join without the password could only be refused";
  EXPECT_TRUE(model.myRooms.myRoomsPassMode);
  EXPECT_EQ(model.myRooms.myRoomsPassRoom, "Vault");
  EXPECT_TRUE(shows("Пароль для «Vault»"));

  press("enter");
  EXPECT_EQ(model.modalErr, "Пароль не может быть пустым");
  EXPECT_TRUE(shows("Пароль не может быть пустым"));
  // Backspace removes the x, and the Cyrillic letter typed next is taken, giving "pw12я".
  typeText("pw12x");
  press("backspace");
  model.Update(typed("я"));
  EXPECT_EQ(model.myRooms.myRoomsPassVal, "pw12я");
  EXPECT_TRUE(shows("*****")) << "the password is masked";
  EXPECT_FALSE(shows("pw12"));
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "join_room");
  EXPECT_EQ(conn->sent[0].Room, "Vault");
  EXPECT_EQ(conn->sent[0].Password, "pw12я");
  EXPECT_EQ(model.pendingRoom, "Vault");
  EXPECT_EQ(model.pendingJoinPass, "pw12я");
  EXPECT_FALSE(model.myRooms.myRoomsPassMode);
  EXPECT_EQ(model.myRooms.myRoomsPassVal, "");
  EXPECT_EQ(model.modalErr, "");
  EXPECT_EQ(model.md, modeMyRooms) << "the list stays open for the answer";

  // A refused password brings the prompt back; Esc returns to the list.
  protocol::Message refused = message("error");
  // An error with code wrong_password, while the join waits, brings the prompt back for the same
  // room.
  refused.Code = "wrong_password";
  refused.Text = "Неверный пароль комнаты \"Vault\"";
  model.Update(serverMsg{refused, conn});
  EXPECT_TRUE(model.myRooms.myRoomsPassMode);
  EXPECT_EQ(model.myRooms.myRoomsPassRoom, "Vault");
  typeText("abc");
  press("esc");
  EXPECT_FALSE(model.myRooms.myRoomsPassMode);
  EXPECT_EQ(model.myRooms.myRoomsPassVal, "");
  EXPECT_EQ(model.md, modeMyRooms);
  EXPECT_TRUE(shows(" Мои комнаты"));

  // The right password: the entry closes the list.
  press("enter");
  ASSERT_TRUE(model.myRooms.myRoomsPassMode);
  typeText("pw1234");
  press("enter");
  // A system message saying the room was entered sets currentRoom and closes the dialog.
  protocol::Message entered = message("system");
  entered.Text = "вы вошли в комнату \"Vault\"";
  model.Update(serverMsg{entered, conn});
  EXPECT_EQ(model.currentRoom, "Vault");
  EXPECT_EQ(model.md, modeNone);
}

TEST_F(MyRoomsTest, EveryListKeyIsLogged) {
  const std::filesystem::path log = folder / "client.log";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(openLogFile(log.string()));
  open({{"Chess", true}, {"Go"}});
  press("d");
  press("down");
  closeLogFile();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // Each key is logged with the question, selection, list length and mode as they stood before it:
  // "d" logs an empty question, and "down" logs "Chess", set by that d.
  EXPECT_NE(text.str().find("[myRooms] key=\"d\" confirm=\"\" idx=0 len=2 md=5"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("[myRooms] key=\"down\" confirm=\"Chess\" idx=0 len=2 md=5"),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace plumo::chat_test
