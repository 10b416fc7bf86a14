/*
 * Tests the create-room and join-room forms and the room browser dialog of the chat model. Each is
 * driven by key presses through ChatTest and by server messages, and the outgoing requests are
 * checked on the fake connection. Both fixtures open their dialog from the footer buttons.
 * RoomBrowserTest then feeds "rooms" answers through fill, which filter, sort, paging and the join
 * action act on. The pure layout helpers roomBrowserSizes, fitCell and centerPad are checked with
 * fixed numbers, and the drawn dialogs are checked against those sizes.
 */
#include "app/dialogs/room_browser_layout.hpp"
#include "chat_fixture.hpp"
#include "text/width.hpp"

namespace plumo::chat_test {
namespace {

// The browser sorts by this member count in the tests below.
protocol::RoomInfo room(std::string name, int64_t members) {
  protocol::RoomInfo r;
  r.Name = std::move(name);
  r.MembersCount = members;
  return r;
}

std::vector<std::string> names(const std::vector<protocol::RoomInfo>& rooms) {
  std::vector<std::string> out;
  for (const auto& r : rooms) out.push_back(r.Name);
  return out;
}

class CreateFormTest : public ChatTest {
 protected:
  // Enter on the add-room footer button opens the create form, and each test starts in
  // modeCreateRoom.
  CreateFormTest() {
    model.focus = focusFooter;
    model.footerIdx = btnAddRoom;
    press("enter");
  }
};

TEST_F(CreateFormTest, NameLimitAndFieldKeys) {
  ASSERT_EQ(model.md, modeCreateRoom);
  // The name takes at most 50 characters.
  typeText(std::string(50, 'n'));
  typeText("x");
  EXPECT_EQ(model.createForm.modalInputs[0], std::string(50, 'n')) << "a 51st character is refused";
  // Inserting nothing changes nothing. The keys that follow edit the full name: Backspace removes
  // the last character and Delete at Home removes the first, leaving 48.
  model.insertIntoModal(0, "");
  press("backspace");
  press("home");
  press("delete");
  EXPECT_EQ(model.createForm.modalInputs[0], std::string(48, 'n'));
  // The limit is checked on the whole insert. 48 + 3 = 51 goes over, so nothing is added.
  model.insertIntoModal(0, "abc");  // 51: refused whole, not in part
  EXPECT_EQ(model.createForm.modalInputs[0], std::string(48, 'n'));

  press("tab");
  typeText("pw");
  for (const char* k : {"left", "home", "delete"}) press(k);
  EXPECT_EQ(model.createForm.modalInputs[1], "pw") << "no cursor keys in the password";
  press("backspace");
  EXPECT_EQ(model.createForm.modalInputs[1], "p");
  // Down from the password row lands on the name field.
  press("down");
  EXPECT_EQ(model.createForm.modalIdx, 0);
  EXPECT_EQ(model.createForm.modalCursor, 48) << "back on the name, the cursor is at its end";
}

TEST_F(CreateFormTest, SubmitChecksInOrder) {
  struct Case {
    // Each case fails on its first broken rule and the form stays open.
    std::string name, password, err;
  } cases[] = {
      {"   ", "", "Имя обязательно"},
      {"room", "abc", "Пароль минимум 4 символа (или оставьте пустым)"},
  };
  for (const auto& c : cases) {
    model.createForm.modalInputs = {c.name, c.password};
    press("enter");
    EXPECT_EQ(model.modalErr, c.err);
    EXPECT_EQ(model.md, modeCreateRoom);
  }
  // A closed connection is checked after the fields and before anything is sent.
  conn->open = false;
  press("enter");
  EXPECT_EQ(model.modalErr, "Нет соединения с сервером");
  conn->open = true;
  EXPECT_TRUE(conn->sent.empty());

  // The name is trimmed before it is sent, but the password goes out exactly as typed, spaces
  // included.
  model.createForm.modalInputs = {"  Chess ", " pw  "};
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "create_room");
  EXPECT_EQ(conn->sent[0].Room, "Chess");
  EXPECT_EQ(conn->sent[0].Password, " pw  ");
  // The room is marked as pending twice: as the room to enter and as the room being created.
  EXPECT_EQ(model.pendingRoom, "Chess");
  EXPECT_EQ(model.pendingCreateRoom, "Chess");
  EXPECT_EQ(model.md, modeNone);
}

TEST_F(CreateFormTest, DrawnAtAFixedHeight) {
  // At 100 columns the form is 82 wide.
  model.Update(tui::WindowSizeEvent{100, 30});
  const std::string plain = tui::stripAnsi(model.viewFormModal("Создать комнату"));
  model.modalErr = "Имя обязательно";
  const std::string withError = tui::stripAnsi(model.viewFormModal("Создать комнату"));
  // The error row is part of the fixed layout, so an error does not change the height.
  EXPECT_EQ(tui::height(plain), tui::height(withError));
  EXPECT_EQ(tui::width(plain), 82);
  EXPECT_NE(plain.find(" Создать комнату"), std::string::npos);
  // The counter shows the name length against the 50-character limit.
  EXPECT_NE(plain.find("0 / 50"), std::string::npos);
  EXPECT_NE(withError.find("Имя обязательно"), std::string::npos);
}

TEST_F(ChatTest, JoinFormAfterTheServerAsksForAPassword) {
  // A wrong_password error for the pending room is the trigger that opens the join form for it.
  model.pendingRoom = "Secret";
  protocol::Message err = message("error");
  err.Code = "wrong_password";
  model.Update(serverMsg{err, conn});
  ASSERT_EQ(model.md, modeJoinRoom);
  EXPECT_NE(screen().find("Пароль"), std::string::npos);
  typeText("pw12");
  // Tab from the password moves to field 0, the room name.
  press("tab");
  EXPECT_EQ(model.joinForm.joinField, 0);
  EXPECT_EQ(screen().find("Пароль"), std::string::npos) << "the password row hides";
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "join_room");
  EXPECT_EQ(conn->sent[0].Room, "Secret");
  EXPECT_EQ(conn->sent[0].Password, "pw12");
  // The password is kept as pending so that it can be remembered once the entry is confirmed.
  EXPECT_EQ(model.pendingJoinPass, "pw12");
  EXPECT_EQ(model.md, modeNone);

  model.md = modeJoinRoom;
  // A whitespace-only room name fails the same check as in the create form.
  model.joinForm.joinRoom = "  ";
  press("enter");
  EXPECT_EQ(model.modalErr, "Имя обязательно");
  press("esc");
  EXPECT_EQ(model.md, modeNone);
  // Esc closes the form and clears its error.
  EXPECT_TRUE(model.modalErr.empty());
}

class RoomBrowserTest : public ChatTest {
 protected:
  // Opening the browser sends a request for the room list. Clearing the sent list lets tests count
  // only their own requests.
  RoomBrowserTest() {
    model.focus = focusFooter;
    model.footerIdx = btnJoinRoom;
    press("enter");
    conn->sent.clear();
  }
  void fill(std::vector<protocol::RoomInfo> rooms) {
    protocol::Message msg = message("rooms");
    msg.RoomsInfo = std::move(rooms);
    model.Update(serverMsg{msg, conn});
  }
};

TEST_F(RoomBrowserTest, FilterAndSort) {
  // Rooms are sorted by member count, most first, and then by name: "A" comes before "C" at 3
  // members each.
  fill({room("A", 3), room("b", 10), room("C", 3)});
  EXPECT_EQ(names(model.roomBrowser.roomBrowserFiltered),
            (std::vector<std::string>{"b", "A", "C"}));
  // The filter is case-blind, so "c" finds only "C".
  typeText("c");
  EXPECT_EQ(names(model.roomBrowser.roomBrowserFiltered), std::vector<std::string>{"C"});
  press("backspace");
  // A whitespace-only query filters nothing out.
  typeText("   ");
  EXPECT_EQ(model.roomBrowser.roomBrowserFiltered.size(), 3u);
  // Tab moves the focus from the query to the list, where typed letters do not reach the query.
  press("tab");
  typeText("x");
  EXPECT_EQ(model.roomBrowser.roomBrowserQuery, "   ") << "typing in the list changes nothing";
}

TEST_F(RoomBrowserTest, PagingAndClampingKeepTheSelectionDrawn) {
  model.Update(tui::WindowSizeEvent{100, 50});  // 15 rows drawn
  std::vector<protocol::RoomInfo> rooms;
  for (int i = 0; i < 40; ++i) rooms.push_back(room("r" + std::to_string(100 + i), 1));
  fill(rooms);
  press("tab");
  // Page Down moves by the 15 drawn rows: 0, then 15, then 30. The third press stops at the last
  // index, 39.
  press("pgdown");
  press("pgdown");
  EXPECT_EQ(model.roomBrowser.roomBrowserIdx, 30);
  press("pgdown");
  EXPECT_EQ(model.roomBrowser.roomBrowserIdx, 39);
  // The scroll is 40 − 15 = 25, so the last row is drawn at the bottom and the footer counts rows
  // 26 to 40.
  EXPECT_EQ(model.roomBrowser.roomBrowserScroll, 25);
  EXPECT_NE(screen().find(" 26–40 из 40"), std::string::npos);

  model.roomBrowser.roomBrowserIdx = 20;
  model.roomBrowser.roomBrowserQuery = "r13";  // 130..139
  // The filter leaves 10 rooms, so the selection at 20 is clamped to the last one, 9, and the
  // scroll cannot pass it.
  model.applyRoomBrowserFilter();
  EXPECT_EQ(model.roomBrowser.roomBrowserIdx, 9);
  EXPECT_LE(model.roomBrowser.roomBrowserScroll, 9);

  // On a short terminal fewer rows are drawn; the selection must stay among them.
  model.Update(tui::WindowSizeEvent{100, 24});  // 9 rows drawn
  model.roomBrowser.roomBrowserQuery.clear();
  model.roomBrowser.roomBrowserIdx = 0;
  model.applyRoomBrowserFilter();
  // Twelve downs select index 12, room "r112". The scroll must follow so that the row stays among
  // the 9 drawn.
  for (int i = 0; i < 12; ++i) press("down");
  const RoomBrowserSizes sizes = roomBrowserSizes(100, 24);
  EXPECT_EQ(sizes.visible, 9);
  EXPECT_LT(model.roomBrowser.roomBrowserIdx, model.roomBrowser.roomBrowserScroll + sizes.visible);
  EXPECT_NE(screen().find("r112"), std::string::npos);
}

TEST_F(RoomBrowserTest, EnterJoinsWithTheRememberedPassword) {
  press("tab");
  // Enter on an empty list reports that there are no rooms and sends nothing.
  press("enter");
  EXPECT_EQ(model.roomBrowser.roomBrowserErr, "Нет комнат");
  auto closed = room("Closed", 5);
  closed.Closed = true;
  auto mine = room("Mine", 1);
  mine.Closed = true;
  mine.IsOwner = true;
  fill({closed, mine});
  // A room closed by its owner refuses anyone else.
  press("enter");
  EXPECT_EQ(model.roomBrowser.roomBrowserErr, "Комната закрыта владельцем");
  EXPECT_TRUE(conn->sent.empty());
  // The user's own closed room can still be joined.
  press("down");
  press("enter");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Room, "Mine");
  EXPECT_EQ(conn->sent[0].Password, "") << "no store, no password";
  EXPECT_EQ(model.pendingRoom, "Mine");
  // The browser stays open and its error row can report the answer.
  EXPECT_EQ(model.md, modeRoomBrowser) << "open until the server answers";
  conn->open = false;
  // With the connection closed, Enter only sets the error.
  press("enter");
  EXPECT_EQ(model.roomBrowser.roomBrowserErr, "Нет соединения с сервером");
}

TEST(RoomBrowserSizes, AtHundredAndFortyColumns) {
  // At 100 columns the dialog is 90 wide and its inner width is 8 less. The name, online and
  // status columns take 57 + 7 + 12 = 76 of the 82, and 6 are left for separators.
  const RoomBrowserSizes wide = roomBrowserSizes(100, 30);
  EXPECT_EQ(wide.w, 90);
  EXPECT_EQ(wide.innerW, 82);
  EXPECT_EQ(wide.nameW, 57);
  EXPECT_EQ(wide.onlineW, 7);
  EXPECT_EQ(wide.statusW, 12);
  const RoomBrowserSizes narrow = roomBrowserSizes(40, 30);
  // At 40 columns the same rule gives 30 inner, with 11 + 5 + 8 = 24 and 6 left.
  EXPECT_EQ(narrow.w, 38);
  EXPECT_EQ(narrow.innerW, 30);
  EXPECT_EQ(narrow.nameW, 11);
  EXPECT_EQ(narrow.onlineW, 5);
  EXPECT_EQ(narrow.statusW, 8);
  // An unknown terminal size, 0 by 0, falls back to 40 by 12 with 2 rows drawn.
  const RoomBrowserSizes unknown = roomBrowserSizes(0, 0);
  EXPECT_EQ(unknown.w, 40);
  EXPECT_EQ(unknown.h, 12);
  EXPECT_EQ(unknown.visible, 2);
}

TEST(RoomBrowserCells, FitAndCentre) {
  // A cell starts with one space and is padded on the right to its width. Longer text is cut by
  // characters, not bytes, so 7 Cyrillic letters become 4.
  EXPECT_EQ(fitCell("ab", 5), " ab  ");
  EXPECT_EQ(fitCell("abcd", 5), " abcd");
  EXPECT_EQ(fitCell("абвгдеж", 5), " абвг");
  // An odd remainder puts the extra space on the right: 5 spaces split 2 and 3. A header longer
  // than the width is cut.
  EXPECT_EQ(centerPad("12", 7), "  12   ");
  EXPECT_EQ(centerPad("Онлайн", 5), "Онлай");
}

TEST_F(RoomBrowserTest, DrawnToItsSizes) {
  for (int w : {100, 70}) {
    model.Update(tui::WindowSizeEvent{w, 30});
    fill({room("chess", 2)});
    const std::string dialog = tui::stripAnsi(model.viewRoomBrowserModal());
    const RoomBrowserSizes s = roomBrowserSizes(w, 30);
    // The border adds one column on each side.
    EXPECT_EQ(tui::width(dialog), s.w + 2) << w;
    // The table is one line taller than the height leaves room for; with the border the
    // dialog still fills a 30-line terminal exactly.
    EXPECT_EQ(tui::height(dialog), s.h + 3) << w;
    EXPECT_NE(dialog.find("Поиск комнаты"), std::string::npos);
    // The status cell must fit on its row, or the text would start a line of its own.
    EXPECT_NE(dialog.find("│ открыта"), std::string::npos) << "the row does not wrap";
    EXPECT_EQ(tui::height(screen()), 30);
  }
  model.roomBrowser.roomBrowserQuery = "zzz";
  model.applyRoomBrowserFilter();
  // A query that matches nothing shows a placeholder row in place of the table.
  EXPECT_NE(screen().find("(ничего не найдено)"), std::string::npos);
}

}  // namespace
}  // namespace plumo::chat_test
