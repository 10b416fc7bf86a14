/*
 * Tests the chat screen of the model: sending room and direct messages and the refusals that keep
 * the input, typing notices, paste and line breaks, focus cycling, footer buttons, admin rights,
 * the member panel's paging, history scrolling, and the layout at and below the 70×18 minimum.
 * Each test enters a room through the ChatTest fixture and drives the model with key presses or by
 * setting fields directly. It then checks what the recording connection received, the notices
 * shown locally, and the stripped screen text.
 */
#include "chat_fixture.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"

namespace plumo::chat_test {
namespace {

// A clipboard that always returns the text it was built with, for the paste test.
class FixedClipboard : public platform::Clipboard {
 public:
  explicit FixedClipboard(std::string text) : text_(std::move(text)) {}
  std::string read() override { return text_; }

 private:
  std::string text_;
};

// Splits on '\n' and keeps the trailing piece even when it is empty, so "a\n" gives two lines.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find('\n', start)) != std::string::npos; start = at + 1) {
    out.push_back(s.substr(start, at - start));
  }
  out.push_back(s.substr(start));
  return out;
}

// Builds n members u1..un shown as "User i", none of them owner or moderator.
std::vector<protocol::Member> members(int n) {
  std::vector<protocol::Member> out;
  for (int i = 1; i <= n; ++i) {
    const std::string id = "u" + std::to_string(i);
    out.push_back(protocol::Member{id, id, "User " + std::to_string(i), false, false});
  }
  return out;
}

class ChatScreenTest : public ChatTest {
 protected:
  // Resets and fills the input and clears the record before enter, so each send is checked on its
  // own.
  void send(const std::string& text) {
    model.input.reset();
    model.input.setValue(text);
    conn->sent.clear();
    press("enter");
  }
};

TEST_F(ChatScreenTest, SendsRoomAndDirectMessages) {
  enterRoom("Chess");
  model.focus = focusInput;
  // Input is trimmed and ":)" and ":o" become emoji. "/msg @bob" or "/msg bob" makes a direct
  // message to bob with the rest as its text, and a bare "/msg" goes to the room unchanged.
  struct Case {
    std::string typed, type, to, text;
  } cases[] = {
      {"  hello :) \n", "room_msg", "", "hello 🙂"},
      {"/msg @bob   hi there ", "direct_msg", "bob", "hi there"},
      {"  /msg bob :o", "direct_msg", "bob", "😮"},
      {"/msg", "room_msg", "", "/msg"},
  };
  for (const auto& c : cases) {
    send(c.typed);
    ASSERT_EQ(conn->sent.size(), 1u) << c.typed;
    EXPECT_EQ(conn->sent[0].Type, c.type) << c.typed;
    EXPECT_EQ(conn->sent[0].To, c.to) << c.typed;
    EXPECT_EQ(conn->sent[0].Text, c.text) << c.typed;
    EXPECT_EQ(conn->sent[0].Room, "Chess");
    EXPECT_EQ(model.input.value(), "") << "a successful send clears the input";
  }
  EXPECT_TRUE(model.messages.empty()) << "nothing is echoed locally";
}

// A refused send keeps the typed text and shows at most one "[!]" notice, and blank input is
// refused silently. "@ME" is refused as self, so that check ignores case.
TEST_F(ChatScreenTest, RefusedSendsKeepTheText) {
  enterRoom("Chess");
  struct Case {
    std::string typed, line;
  } cases[] = {
      {"/msg @bob", "[!] Формат: /msg @login текст"},
      {"/msg @ hi", "[!] Формат: /msg @login текст"},
      {"/msg @ME hi", "[!] Нельзя писать себе"},
      {" \n ", ""},
  };
  for (const auto& c : cases) {
    model.clearMessages();
    send(c.typed);
    EXPECT_TRUE(conn->sent.empty()) << c.typed;
    EXPECT_EQ(model.input.value(), c.typed);
    EXPECT_EQ(plainMessages(),
              c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
  // With the connection closed, nothing is sent and no notice is shown.
  conn->open = false;
  send("hello");
  EXPECT_TRUE(model.messages.empty());
  EXPECT_EQ(model.input.value(), "hello");
}

// The limit counts letters, not bytes: "ж" is two bytes in UTF-8, so 500 of them are 1000 bytes
// and are still sent.
TEST_F(ChatScreenTest, FiveHundredCharacterLimit) {
  enterRoom("Chess");
  std::string text;
  for (int i = 0; i < 500; ++i) text += "ж";
  send(text);
  EXPECT_EQ(conn->sent.size(), 1u) << "exactly 500 is sent";
  model.input.setValue(text);
  model.Update(typed("x"));
  EXPECT_EQ(model.input.length(), 500) << "the input refuses a 501st";
  const std::vector<std::string> screenLines = lines(screen());
  EXPECT_NE(screen().find("500 / 500"), std::string::npos);

  // Pasted into a shorter room by other means, the send check still refuses it.
  model.input.setCharLimit(0);
  send(text + "ж");
  EXPECT_TRUE(conn->sent.empty());
  EXPECT_EQ(plainMessages().back(), "[!] Сообщение слишком длинное (501 / 500)");
  // Restores kMessageLimit on the input after the check.
  model.input.setCharLimit(kMessageLimit);
}

// Cursor keys send no typing notice. The final value shows that ctrl+j inserted a line break where
// left had put the cursor.
TEST_F(ChatScreenTest, TypingNoticesOnlyForEditingKeys) {
  enterRoom("Chess");
  model.focus = focusInput;
  model.input.focus();
  typeText("abc");
  press("backspace");
  press("left");
  press("ctrl+j");
  press("home");
  EXPECT_EQ(sentTypes(), std::vector<std::string>(4, "typing"));
  EXPECT_EQ(model.input.value(), "a\nb");
}

// In the focused input, home and end move the cursor rather than the history and send no notice;
// the history stays at the bottom.
TEST_F(ChatScreenTest, HomeAndEndMoveTheInputCursorNotTheList) {
  enterRoom("Chess");
  for (int i = 0; i < 30; ++i) model.addLine("l" + std::to_string(i), 100 + i);
  model.focus = focusInput;
  model.input.focus();
  typeText("abc def");
  conn->sent.clear();
  press("home");
  press("end");
  EXPECT_TRUE(conn->sent.empty()) << "moving the cursor is no typing";
  press("home");
  typeText("X");
  press("end");
  typeText("Y");
  EXPECT_EQ(model.input.value(), "Xabc defY");
  EXPECT_TRUE(model.msgViewport.atBottom());
}

TEST_F(ChatScreenTest, PasteAndLineBreaks) {
  // A new model with a clipboard holding "pasted\r\n"; assigning `model` discards the fixture's
  // set-up, so size, screen and connection are set again.
  model = Model(
      Services{[this] { return now; }, std::make_shared<FixedClipboard>("pasted\r\n"), nullptr});
  model.Update(tui::WindowSizeEvent{80, 24});
  model.scr = screenChat;
  model.conn = conn;
  model.input.focus();
  press("ctrl+v");
  EXPECT_EQ(model.input.value(), "") << "no room: paste does nothing";
  press("ctrl+j");
  EXPECT_EQ(model.input.value(), "\n") << "a line break needs no room";
  enterRoom("Chess");
  model.input.reset();
  // ctrl+м pastes like ctrl+v once a room is entered, the trailing "\r\n" is dropped, and pasting
  // sends nothing.
  press("ctrl+м");
  EXPECT_EQ(model.input.value(), "pasted");
  EXPECT_TRUE(conn->sent.empty());
}

// Enter on the own row (login "me") only moves focus to the input; on a member whose ID is empty
// it still writes "/msg @u3 " from the login.
TEST_F(ChatScreenTest, DirectMessageFromTheMemberList) {
  auto list = members(3);
  list[0].Login = "me";
  list[2].ID = "";
  enterRoom("Chess", list);
  model.focus = focusMembers;
  model.input.setValue("draft");
  press("enter");
  EXPECT_EQ(model.input.value(), "draft") << "own row leaves the input";
  EXPECT_EQ(model.focus, focusInput);
  model.focus = focusMembers;
  model.memberIdx = 2;
  press("enter");
  EXPECT_EQ(model.input.value(), "/msg @u3 ");
}

// With a room, tab cycles input, members, footer, and shift+tab goes the other way; without a room
// the members panel is skipped. Esc from members returns to the input, and the input's focus must
// follow the focus field.
TEST_F(ChatScreenTest, FocusCycle) {
  struct Case {
    bool room;
    Focus from;
    std::string key;
    Focus to;
  } cases[] = {
      {true, focusInput, "tab", focusMembers},        {true, focusMembers, "tab", focusFooter},
      {true, focusFooter, "tab", focusInput},         {true, focusInput, "shift+tab", focusFooter},
      {true, focusFooter, "shift+tab", focusMembers}, {false, focusInput, "tab", focusFooter},
      {false, focusFooter, "tab", focusInput},        {false, focusFooter, "shift+tab", focusInput},
      {true, focusMembers, "esc", focusInput},
  };
  for (const auto& c : cases) {
    model.currentRoom = c.room ? "Chess" : "";
    model.focus = c.from;
    press(c.key);
    EXPECT_EQ(model.focus, c.to) << c.key << " from " << c.from;
    EXPECT_EQ(model.input.focused(), c.to == focusInput);
  }
}

// For a non-admin the footer skips btnAdmin in both directions and wraps from btnExit to
// btnJoinRoom.
TEST_F(ChatScreenTest, FooterSkipsTheAdminButtonForOthers) {
  enterRoom("Chess", members(2));
  model.focus = focusFooter;
  model.footerIdx = btnDeleteRoom;
  press("right");
  EXPECT_EQ(model.footerIdx, btnHelp);
  press("left");
  EXPECT_EQ(model.footerIdx, btnDeleteRoom);
  model.footerIdx = btnExit;
  press("right");
  EXPECT_EQ(model.footerIdx, btnJoinRoom);
  press("left");
  EXPECT_EQ(model.footerIdx, btnExit);
  EXPECT_EQ(screen().find("Админка"), std::string::npos);

  model.rooms["chess"]->Owner = "я";  // owner names are display names, any case
  EXPECT_TRUE(model.isAdminOfCurrentRoom());
  EXPECT_TRUE(model.isOwnerOfCurrentRoom());
  model.footerIdx = btnDeleteRoom;
  press("right");
  EXPECT_EQ(model.footerIdx, btnAdmin);
  model.Update(tui::WindowSizeEvent{140, 30});  // the whole button row fits
  EXPECT_NE(screen().find("Админка"), std::string::npos);
}

// The moderator flag counts for login "ME" against the user "me", so the match ignores case; once
// the flag is cleared, ctrl+a is refused with a notice.
TEST_F(ChatScreenTest, RoleRules) {
  auto list = members(2);
  list[0].Login = "ME";
  list[0].IsModerator = true;
  enterRoom("Chess", list);
  EXPECT_TRUE(model.isAdminOfCurrentRoom());
  EXPECT_FALSE(model.isOwnerOfCurrentRoom());
  press("ctrl+a");
  EXPECT_EQ(model.md, modeAdmin);
  EXPECT_EQ(model.admin.adminUsers.size(), 2u);

  model.md = modeNone;
  model.rooms["chess"]->MemberList[0].IsModerator = false;
  press("ctrl+a");
  EXPECT_EQ(model.md, modeNone);
  EXPECT_EQ(plainMessages().back(), "[!] Админка доступна только владельцу");
}

// With the connection closed, a footer button opens nothing and shows a notice. Each dialog opens
// with reset state (the query emptied, the form inputs cleared), and the join dialog asks the
// server for the room list.
TEST_F(ChatScreenTest, FooterButtons) {
  model.focus = focusFooter;
  conn->open = false;
  model.footerIdx = btnHelp;
  press("enter");
  EXPECT_EQ(model.md, modeNone);
  EXPECT_EQ(plainMessages().back(), "[!] Нет соединения с сервером");

  conn->open = true;
  press("enter");
  EXPECT_EQ(model.md, modeHelp);
  EXPECT_NE(screen().find("  Home / End       в начало / в конец истории"), std::string::npos);
  press("esc");
  model.footerIdx = btnJoinRoom;
  model.roomBrowser.roomBrowserQuery = "old";
  press("enter");
  EXPECT_EQ(model.md, modeRoomBrowser);
  EXPECT_TRUE(model.roomBrowser.roomBrowserQuery.empty());
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_rooms"});
  press("esc");
  model.footerIdx = btnMyRooms;
  press("enter");
  EXPECT_EQ(model.md, modeMyRooms);
  press("esc");
  EXPECT_EQ(model.md, modeNone) << "every dialog closes on Esc";
  model.footerIdx = btnAddRoom;
  model.createForm.modalInputs = {"x", "y"};
  press("enter");
  EXPECT_EQ(model.md, modeCreateRoom);
  EXPECT_EQ(model.createForm.modalInputs[0], "");
}

TEST_F(ChatScreenTest, Layout80By24) {
  enterRoom("Chess", members(3));
  const std::vector<std::string> rows = lines(screen());
  EXPECT_EQ(rows.size(), 24u);
  for (const std::string& row : rows) EXPECT_LE(text::displayWidth(row), 79) << row;
  EXPECT_EQ(text::displayWidth(rows[0]), 79) << "message pane 42 + member panel 37";
  const std::string all = screen();
  EXPECT_NE(all.find("Участники"), std::string::npos);
  EXPECT_NE(all.find("0 / 500"), std::string::npos);
  EXPECT_NE(all.find("Войти в комнату"), std::string::npos);

  // A notice is not wrapped: what passes the pane is cut and the frame stays whole.
  model.addLine(std::string(38, 'a') + " " + std::string(3, 'b'), 1);
  const std::vector<std::string> withLine = lines(screen());
  EXPECT_TRUE(withLine[3].starts_with("│ " + std::string(38, 'a') + " │")) << screen();

  // Without a room, the input area shows the blocked notice.
  model.currentRoom.clear();
  EXPECT_NE(screen().find("Комната не выбрана — ввод заблокирован"), std::string::npos);
}

// Fifteen members with ten rows shown. A 29-column name is cut to 27 plus "…" while a 28-column
// one fits, the owner gets "[A]", and the typing member u5 gets a "." marker.
TEST_F(ChatScreenTest, FifteenMembersScrollByOneAtTheTenth) {
  auto list = members(15);
  list[1].Display = std::string(29, 'n');
  list[2].Display = std::string(28, 'm');
  list[3].IsOwner = true;
  enterRoom("Chess", list);
  model.focus = focusMembers;
  model.typingUsers["u5"] = now;
  std::string panel = tui::stripAnsi(model.viewRightPanel());
  EXPECT_NE(panel.find(" 1–10 из 15"), std::string::npos);
  EXPECT_NE(panel.find(std::string(27, 'n') + "…"), std::string::npos);
  EXPECT_EQ(panel.find(std::string(28, 'n')), std::string::npos);
  EXPECT_NE(panel.find(std::string(28, 'm')), std::string::npos);
  EXPECT_NE(panel.find("User 4 [A]"), std::string::npos);
  EXPECT_NE(panel.find("User 5 .  "), std::string::npos);
  EXPECT_NE(panel.find("> User 1"), std::string::npos);

  press("up");
  EXPECT_EQ(model.memberIdx, 0);
  // Nine downs reach index 9, and the window already shifts by one (memberScroll 1, rows 2–11).
  for (int i = 0; i < 9; ++i) press("down");
  EXPECT_EQ(model.memberIdx, 9);
  EXPECT_EQ(model.memberScroll, 1);
  EXPECT_NE(tui::stripAnsi(model.viewRightPanel()).find(" 2–11 из 15"), std::string::npos);
  // Ten more downs stop at the last index, 14.
  for (int i = 0; i < 10; ++i) press("down");
  EXPECT_EQ(model.memberIdx, 14);

  enterRoom("Ten", members(10));
  // With exactly ten members no range counter is drawn.
  EXPECT_EQ(tui::stripAnsi(model.viewRightPanel()).find(" из "), std::string::npos);
}

// ctrl+home and ctrl+end from the input, and home and end from the footer, scroll the history
// without sending anything. pgup at the top asks once for messages before the oldest id, 100, and
// no second request goes out while that one is pending.
TEST_F(ChatScreenTest, ScrollingKeysAndHistoryPaging) {
  enterRoom("Chess");
  for (int i = 0; i < 30; ++i) model.addLine("l" + std::to_string(i), 100 + i);
  model.hasMoreHistory = true;
  model.focus = focusInput;
  press("ctrl+home");
  EXPECT_TRUE(model.msgViewport.atTop(model.messages));
  EXPECT_TRUE(conn->sent.empty()) << "ctrl+home requests nothing and sends no typing notice";
  press("ctrl+end");
  EXPECT_TRUE(model.msgViewport.atBottom());
  model.focus = focusFooter;
  press("home");
  EXPECT_TRUE(model.msgViewport.atTop(model.messages));
  press("end");
  EXPECT_TRUE(model.msgViewport.atBottom());
  EXPECT_TRUE(conn->sent.empty());
  model.focus = focusInput;
  for (int i = 0; i < 3; ++i) press("pgup");
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"history_request"});
  EXPECT_EQ(conn->sent[0].BeforeID, 100);
  model.focus = focusFooter;
  press("up");
  EXPECT_EQ(conn->sent.size(), 1u) << "not again while the request is pending";
}

TEST_F(ChatScreenTest, FooterKeepsTheSelectedButtonInSight) {
  const std::vector<std::string> labels = {
      "Войти в комнату", "Мои комнаты", "Добавить комнату", "Удалить комнату", "Админка",
      "Помощь",          "Выход"};
  enterRoom("Chess");
  model.rooms["chess"]->Owner = "Я";  // the admin button is drawn too
  model.focus = focusFooter;
  // At every width and for every selected button, the footer is three lines, the selected label is
  // on the first line, each line is narrower than the width and the full help text is present; the
  // whole view stays 24 rows high.
  for (const int width : {70, 80, 100, 140}) {
    model.Update(tui::WindowSizeEvent{width, 24});
    for (std::size_t i = 0; i < labels.size(); ++i) {
      model.footerIdx = static_cast<FooterBtn>(i);
      const std::vector<std::string> footer = lines(tui::stripAnsi(model.viewFooter()));
      ASSERT_EQ(footer.size(), 3u) << width;
      EXPECT_NE(footer[0].find(labels[i]), std::string::npos) << width << ": " << footer[0];
      std::string help;
      for (const std::string& line : footer) {
        EXPECT_LT(text::displayWidth(line), width) << line;
        help += line;
      }
      EXPECT_NE(help.find("PageUp/PageDown  — прокрутка"), std::string::npos) << width;
      EXPECT_NE(help.find("Ctrl+J  — перенос строки"), std::string::npos) << width;
    }
    EXPECT_EQ(tui::height(model.View()), 24) << width;
  }
}

TEST_F(ChatScreenTest, ShortTerminalDrawsFewerMembersAndKeepsTheSelection) {
  enterRoom("Chess", members(15));
  model.focus = focusMembers;
  model.Update(tui::WindowSizeEvent{70, 18});  // a view of 5 lines: 4 member rows
  // Stepping down through 15 members with four rows shown keeps the selected member drawn each
  // time, ending on rows 13–15.
  for (int i = 0; i < 14; ++i) {
    const std::string panel = tui::stripAnsi(model.viewRightPanel());
    EXPECT_EQ(tui::height(panel), 5 + 4);
    EXPECT_NE(panel.find("> User " + std::to_string(i + 1) + " "), std::string::npos) << panel;
    EXPECT_EQ(tui::height(model.View()), 18);
    press("down");
  }
  EXPECT_NE(tui::stripAnsi(model.viewRightPanel()).find(" 13–15 из 15"), std::string::npos);
}

// Below 70×18 in either dimension, only a notice is drawn, filling exactly h lines, and typing,
// enter and tab change nothing. A line added in the meantime appears once the size is enough
// again.
TEST_F(ChatScreenTest, BelowTheSmallestSizeANoticeAndNoKeys) {
  enterRoom("Chess");
  model.focus = focusInput;
  for (const auto& [w, h] : {std::pair{69, 24}, {80, 17}, {30, 10}}) {
    model.Update(tui::WindowSizeEvent{w, h});
    const std::vector<std::string> shown = lines(screen());
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(h));
    EXPECT_NE(screen().find("Нужно не меньше 70×18"), std::string::npos) << screen();
    typeText("hi");
    press("enter");
    press("tab");
    EXPECT_TRUE(conn->sent.empty()) << w << "x" << h;
    EXPECT_EQ(model.focus, focusInput);
    EXPECT_EQ(model.input.value(), "");
  }
  model.addLine("arrived meanwhile", 7);
  model.Update(tui::WindowSizeEvent{70, 18});
  EXPECT_EQ(screen().find("Нужно не меньше"), std::string::npos);
  EXPECT_NE(screen().find("arrived meanwhile"), std::string::npos);
}

}  // namespace
}  // namespace plumo::chat_test
