/*
 * Tests the room rename, password and delete dialogs reached from the my-rooms list, driving the
 * model with key presses and checking what reaches the connection, the history store and the
 * screen. The RoomEditingTest fixture replaces the chat fixture's model with one wired to a
 * settable clipboard, sizes it to 80 x 24 and puts "me" on the chat screen. It then loads a
 * history from a profile store under a temporary folder. Tests remember rooms in that history and
 * copy its list into the my-rooms selection before opening a dialog. Renames and password changes
 * leave the history alone until the server answers, while a deletion drops the room from the
 * history at once.
 */
#include <algorithm>
#include <filesystem>

#include "chat_fixture.hpp"
#include "fmt/format.h"
#include "store/memory_credential_store.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8.hpp"

namespace plumo::chat_test {
namespace {

// A clipboard whose content each test sets directly, so ctrl+v pastes a known string.
class SettableClipboard : public platform::Clipboard {
 public:
  std::string read() override { return text; }
  std::string text;
};

// The chat screen of "me" with a history store of its own (remembered rooms and their
// passwords) and a clipboard the test fills.
class RoomEditingTest : public ChatTest {
 protected:
  RoomEditingTest() {
    // The model is rebuilt so that its services carry this fixture's clock and clipboard.
    // Everything set below must come after this line, because the rebuild discards earlier model
    // state.
    model = Model(Services{[this] { return now; }, clipboard, nullptr});
    model.Update(tui::WindowSizeEvent{80, 24});
    model.scr = screenChat;
    model.login = "me";
    model.display = "Я";
    model.conn = conn;
    // The store must exist before the history is loaded from it. Its credentials stay in memory,
    // so only profile files land in the temporary folder.
    profiles = std::make_shared<store::ProfileStore>(
        folder.string(), std::make_shared<store::MemoryCredentialStore>());
    model.history = std::make_shared<store::History>(store::loadHistory(*profiles, "me"));
  }

  // The edit dialog on the room at `idx` of the remembered rooms, opened from the my-rooms
  // list's selection.
  void openEdit(const std::string& mode, std::size_t idx) {
    // Remembered rooms are copied into the dialog's list each time, because RememberRoom only
    // changes the history and the edit dialog takes its room from the my-rooms selection.
    model.myRooms.myRoomsList = model.history->MyRoomsList();
    model.myRooms.myRoomsIdx = static_cast<int64_t>(idx);
    model.openEditRoom(mode == "rename");
    ASSERT_EQ(model.md, modeEditRoom);
  }
  void openDeleteList() {
    model.focus = focusFooter;
    // Enter on the footer's delete button opens the list the way a user would. The model also
    // sends list_my_rooms, which the delete tests check.
    model.footerIdx = btnDeleteRoom;
    press("enter");
  }
  void clearName() {
    // Sixty backspaces from the end empty any name that typing can produce, because typing stops
    // at 50 characters.
    press("end");
    for (int i = 0; i < 60; ++i) press("backspace");
  }
  // The whole string arrives as one typed event. The 49 + "яя" step below depends on this, since
  // that chunk is refused as a unit.
  void typeUtf8(const std::string& s) { model.Update(typed(s)); }

  std::shared_ptr<SettableClipboard> clipboard = std::make_shared<SettableClipboard>();
  test_support::TempDir temp_{"plumo-edit-delete"};
  std::filesystem::path folder = temp_.path() / "profiles";  // made by the store
  std::shared_ptr<store::ProfileStore> profiles;
};

// The name is trimmed before it is checked. "   " becomes empty, "cHESS" matches "Chess" ignoring
// case and counts as unchanged, and "  Шахматы 2 " is sent as "Шахматы 2".
TEST_F(RoomEditingTest, RenameChecksTheNameBeforeSending) {
  struct Case {
    std::string typed;
    std::string error;  // empty: sent
    std::string sentName;
  };
  const std::vector<Case> cases = {
      {"   ", "Имя не может быть пустым", ""},
      {"cHESS", "Имя не изменилось", ""},
      {"  Шахматы 2 ", "", "Шахматы 2"},
  };
  // Alpha is remembered first, so Chess is index 1 of the list, and that index is what openEdit
  // selects.
  model.history->RememberRoom("Alpha", "", true);
  model.history->RememberRoom("Chess", "", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    conn->sent.clear();
    openEdit("rename", 1);
    clearName();
    typeUtf8(c.typed);
    press("enter");
    EXPECT_EQ(model.modalErr, c.error);
    if (c.error.empty()) {
      ASSERT_EQ(conn->sent.size(), 1u);
      const protocol::Message& sent = conn->sent[0];
      EXPECT_EQ(sent.Type, "edit_room");
      EXPECT_EQ(sent.Room, "Chess") << "the selected entry is the room edited";
      EXPECT_EQ(sent.NewName, c.sentName);
      EXPECT_TRUE(sent.NewPassword.empty());
      EXPECT_FALSE(sent.ClearPassword);
      EXPECT_EQ(model.md, modeNone);
    } else {
      EXPECT_TRUE(conn->sent.empty());
      EXPECT_EQ(model.md, modeEditRoom);
      EXPECT_EQ(model.editRoom.editRoomName, c.typed) << "the typed name stays";
    }
  }
  // The history still holds the old name after the send, because the local entry changes only on
  // the server's reply.
  EXPECT_EQ(model.history->MyRoomsList()[1].Name, "Chess") << "renamed only by the server";
}

// Trace: Home and "Ш" give "ШChess" with the cursor at 1. End, Left and Delete remove the final
// "s" and leave the cursor at 5, which is now the end. Both Rights stay at 5. Backspace removes
// the other "s", giving "ШChe" with the cursor at 4.
TEST_F(RoomEditingTest, RenameFieldEditsAtTheCursorWithinFiftyCharacters) {
  model.history->RememberRoom("Chess", "", true);
  openEdit("rename", 0);
  press("home");
  typeUtf8("Ш");
  press("end");
  press("left");
  press("delete");  // the last "s"
  press("right");
  press("right");
  press("backspace");  // the other "s"
  EXPECT_EQ(model.editRoom.editRoomName, "ШChe");
  EXPECT_EQ(model.editRoom.editCursor, 4);

  clearName();
  // Length is counted in code points, not bytes. After 49 "a", the two-letter chunk "яя" would
  // make 51, so the whole chunk is dropped. A single "я" then reaches exactly 50, and "z" is
  // refused.
  typeUtf8(std::string(49, 'a'));
  typeUtf8("яя");
  EXPECT_EQ(text::codePointCount(model.editRoom.editRoomName), 49u) << "two more would pass 50";
  typeUtf8("я");
  typeUtf8("z");
  EXPECT_EQ(text::codePointCount(model.editRoom.editRoomName), 50u)
      << "the 51st character is ignored";
  EXPECT_NE(screen().find("50 / 50"), std::string::npos) << screen();

  // A paste is taken whole; the submit refuses the long name.
  clipboard->text = "bc";
  // A paste is not cut to the limit: 50 + 2 = 52 code points. The length check on Enter catches
  // this.
  press("ctrl+v");
  EXPECT_EQ(text::codePointCount(model.editRoom.editRoomName), 52u);
  press("enter");
  EXPECT_EQ(model.modalErr, "Имя не длиннее 50 символов");
  EXPECT_TRUE(conn->sent.empty());

  // Esc returns to the my-rooms list and clears the error, so the error does not show the next
  // time the dialog opens.
  press("esc");
  EXPECT_EQ(model.md, modeMyRooms);
  EXPECT_EQ(model.modalErr, "");
}

// A password must have at least 4 characters unless it is empty. "абв" has 3 and is refused. " pw
// " is 4 characters including its spaces and is sent untrimmed. An empty field sends ClearPassword
// instead of a new password.
TEST_F(RoomEditingTest, PasswordIsSentAsTypedAndAnEmptyOneRemovesIt) {
  struct Case {
    std::string typed;
    std::string error;
    std::string sentPassword;
    bool clear;
  };
  const std::vector<Case> cases = {
      {"абв", "Пароль должен быть не короче 4 символов или пустым (снять пароль)", "", false},
      {" pw ", "", " pw ", false},
      {"", "", "", true},
  };
  model.history->RememberRoom("Chess", "old", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    conn->sent.clear();
    openEdit("password", 0);
    // The empty case types nothing and presses Enter on the field as it opened.
    if (!c.typed.empty()) typeUtf8(c.typed);
    press("enter");
    EXPECT_EQ(model.modalErr, c.error);
    if (!c.error.empty()) {
      EXPECT_TRUE(conn->sent.empty());
      EXPECT_EQ(model.md, modeEditRoom);
      continue;
    }
    ASSERT_EQ(conn->sent.size(), 1u);
    EXPECT_EQ(conn->sent[0].Room, "Chess");
    EXPECT_EQ(conn->sent[0].NewPassword, c.sentPassword);
    EXPECT_EQ(conn->sent[0].ClearPassword, c.clear);
    EXPECT_TRUE(conn->sent[0].NewName.empty());
    EXPECT_EQ(model.md, modeNone);
  }
  // The saved password "old" survives every send, because the history changes only when the server
  // reports the change.
  EXPECT_EQ(model.history->RoomPassword("Chess"), "old") << "kept until the server's notice";
}

TEST_F(RoomEditingTest, PasswordFieldGrowsAndShrinksAtItsEndOnly) {
  model.history->RememberRoom("Chess", "", true);
  openEdit("password", 0);
  // Home, Left and Delete do nothing in this field. Only Backspace removes the final "ь", and the
  // paste appends, giving "паролXY", which is 7 characters and so 7 asterisks on screen.
  typeUtf8("пароль");
  press("home");
  press("left");
  press("delete");
  press("backspace");
  clipboard->text = "XY";
  press("ctrl+v");
  EXPECT_EQ(model.editRoom.editRoomPass, "паролXY");
  const std::string shown = screen();
  EXPECT_NE(shown.find("Сменить пароль комнаты"), std::string::npos) << shown;
  EXPECT_NE(shown.find("*******"), std::string::npos);
  EXPECT_EQ(shown.find("паролXY"), std::string::npos) << "the password is masked";
  EXPECT_NE(shown.find("Enter — сохранить, пустое поле = снять пароль, Esc — назад"),
            std::string::npos);
}

TEST_F(RoomEditingTest, WithoutAConnectionBothDialogsKeepTheirInput) {
  model.history->RememberRoom("Chess", "", true);
  // With the connection closed, the rename is refused before sending. The text typed at the end of
  // "Chess" stays, so the user can retry.
  conn->open = false;
  openEdit("rename", 0);
  typeUtf8("2");
  press("enter");
  EXPECT_EQ(model.modalErr, "Нет соединения с сервером");
  EXPECT_EQ(model.editRoom.editRoomName, "Chess2");
  EXPECT_EQ(model.md, modeEditRoom);
  EXPECT_NE(screen().find("Нет соединения с сервером"), std::string::npos) << screen();

  // The delete list is opened directly rather than from the footer. Since the connection is
  // closed, sent stays empty: neither the list request nor the deletion goes out.
  model.openDeleteRoomList();
  press("enter");
  EXPECT_EQ(model.modalErr, "Нет соединения с сервером");
  EXPECT_EQ(model.myRooms.myRoomsList.size(), 1u);
  EXPECT_EQ(model.history->MyRoomsList().size(), 1u);
  EXPECT_TRUE(conn->sent.empty());
}

TEST_F(RoomEditingTest, RenameDialogDrawing) {
  model.history->RememberRoom("Chess", "", true);
  openEdit("rename", 0);
  model.modalErr = "Имя не изменилось";
  const std::string shown = screen();
  for (const char* piece :
       {"Переименовать комнату", "Имя", "Chess", "5 / 50",
        "←/→ — курсор, Home/End, Enter — сохранить, Esc — назад", "Имя не изменилось"}) {
    EXPECT_NE(shown.find(piece), std::string::npos) << piece << "\n" << shown;
  }
}

// Beta is not administered, so it is not listed: only alpha, Chess and delta appear. pendingRoom
// is set to "DELTA" to show below that deleting "delta" clears it despite the different case.
TEST_F(RoomEditingTest, DeleteListAsksFirstAndSelectsNothingAfterADeletion) {
  model.history->RememberRoom("alpha", "", true);
  model.history->RememberRoom("Beta", "", false);
  model.history->RememberRoom("Chess", "", true);
  model.history->RememberRoom("delta", "", true);
  enterRoom("Chess");
  model.addLine("earlier line", 0);
  model.pendingRoom = "DELTA";
  openDeleteList();
  ASSERT_EQ(model.md, modeDeleteRoom);
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_my_rooms"});
  ASSERT_EQ(model.myRooms.myRoomsList.size(), 3u);
  EXPECT_NE(screen().find("> alpha  (админ)"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Beta"), std::string::npos);

  press("down");
  // Chess is the room currently entered, and it is asked about before deleting. Esc answers no and
  // keeps the list open.
  press("enter");  // Chess, the current room: asked about first
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_my_rooms"});
  EXPECT_NE(screen().find("Удалить \"Chess\"? (Enter — да, Esc — нет)"), std::string::npos)
      << screen();
  press("esc");  // no
  EXPECT_EQ(model.md, modeDeleteRoom);
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_my_rooms"});
  EXPECT_EQ(screen().find("Удалить \"Chess\"?"), std::string::npos);

  // The first Enter asks again and the second confirms. The room is then left, its password and
  // history entry go, and the chat lines stay on screen.
  press("enter");
  press("enter");  // yes
  ASSERT_EQ(conn->sent.size(), 2u);
  EXPECT_EQ(conn->sent[1].Type, "delete_room");
  EXPECT_EQ(conn->sent[1].Room, "Chess");
  EXPECT_EQ(model.currentRoom, "");
  EXPECT_EQ(plainMessages().back(), "earlier line") << "the lines stay";
  EXPECT_FALSE(model.history->RoomPassword("Chess").has_value());
  // The history keys its rooms in lower case, so "Chess" is looked up as "chess".
  EXPECT_EQ(model.history->MyRooms().count("chess"), 0u);
  ASSERT_EQ(model.myRooms.myRoomsList.size(), 2u);
  EXPECT_EQ(model.md, modeDeleteRoom) << "stays open while owned rooms remain";
  // The selection did not move on to delta: Enter again deletes nothing and asks nothing.
  EXPECT_EQ(screen().find("> "), std::string::npos) << screen();
  press("enter");
  press("enter");
  EXPECT_EQ(conn->sent.size(), 2u);

  press("down");
  // From the cleared selection, the two presses end on delta, the last of the two remaining rows.
  press("down");  // delta, the last row
  press("enter");
  press("enter");
  EXPECT_EQ(conn->sent.back().Room, "delta");
  EXPECT_EQ(model.pendingRoom, "");
  press("up");  // alpha
  press("enter");
  press("enter");
  // Deleting alpha leaves no administered room, so the dialog closes. Only the non-admin Beta
  // remains in the history.
  EXPECT_EQ(model.md, modeNone) << "the last owned room is gone";
  EXPECT_EQ(model.history->MyRoomsList().size(), 1u) << "Beta is kept";

  // A question left open when the dialog was closed from outside does not greet its next
  // opening.
  model.history->RememberRoom("omega", "", true);
  openDeleteList();
  press("enter");
  // The mode is cleared from outside while the question about omega is open. On reopening, Enter
  // must ask again and not take the old question as answered, so the last message sent is still
  // the list request.
  model.md = modeNone;
  openDeleteList();
  press("enter");
  EXPECT_EQ(conn->sent.back().Type, "list_my_rooms") << "asked again, not deleted";
}

// At most 15 rows show, even when the window has more space. Sixteen rooms force a scroll of one
// once the selection reaches room16.
TEST_F(RoomEditingTest, DeleteListScrollsWithinFifteenRows) {
  for (int i = 1; i <= 16; ++i) {
    model.history->RememberRoom(fmt::format("room{:02}", i), "", true);
  }
  model.Update(tui::WindowSizeEvent{100, 40});  // room for all fifteen rows
  openDeleteList();
  std::string shown = screen();
  EXPECT_NE(shown.find("room15"), std::string::npos);
  EXPECT_EQ(shown.find("room16"), std::string::npos);
  EXPECT_NE(shown.find("1–15 из 16"), std::string::npos) << shown;

  for (int i = 0; i < 14; ++i) press("down");
  EXPECT_EQ(model.myRooms.myRoomsScroll, 0);
  // "j" moves down like the arrow key. From index 14 (the 15th row) it selects index 15, and the
  // top row shifts by one.
  press("j");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 15);
  EXPECT_EQ(model.myRooms.myRoomsScroll, 1) << "the 16th row scrolls by one";
  press("о");  // "j" on the Russian layout, at the end already
  EXPECT_EQ(model.myRooms.myRoomsIdx, 15);
  shown = screen();
  EXPECT_NE(shown.find("> room16"), std::string::npos);
  EXPECT_EQ(shown.find("room01"), std::string::npos);
  EXPECT_NE(shown.find("2–16 из 16"), std::string::npos) << shown;

  // Fourteen "k" presses bring the selection to index 1, which is still the top visible row, so
  // the view does not scroll. Only moving to index 0 scrolls back.
  for (int i = 0; i < 14; ++i) press("k");
  EXPECT_EQ(model.myRooms.myRoomsScroll, 1);
  press("up");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 0);
  EXPECT_EQ(model.myRooms.myRoomsScroll, 0);
  // "x" has no binding here and leaves the dialog open.
  press("x");
  EXPECT_EQ(model.md, modeDeleteRoom);

  // On 80 x 24 fewer rows fit; the range and help lines stay on the screen.
  model.Update(tui::WindowSizeEvent{80, 24});
  shown = screen();
  EXPECT_NE(shown.find("1–9 из 16"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Esc  — отмена"), std::string::npos) << shown;
  // 23 newlines mean 24 lines, exactly the terminal height. After the resize only 9 rows fit, so
  // nine downs select room10 (index 9) and scroll by 9 − 9 + 1 = 1.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 23) << shown;
  for (int i = 0; i < 9; ++i) press("down");
  EXPECT_EQ(model.myRooms.myRoomsScroll, 1);
  EXPECT_NE(screen().find("> room10"), std::string::npos) << screen();
  press("esc");
  EXPECT_EQ(model.md, modeNone);
}

// A list with only non-administered rooms shows a placeholder line. Enter on it sends nothing
// beyond the list request made on opening.
TEST_F(RoomEditingTest, DeleteListWithoutOwnedRoomsOrWithAForeignEntry) {
  model.history->RememberRoom("Beta", "", false);
  openDeleteList();
  EXPECT_NE(screen().find("(нет комнат для удаления)"), std::string::npos) << screen();
  press("enter");
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_my_rooms"});

  // Only owned rooms are ever listed; should another entry get in, it is still refused.
  model.myRooms.myRoomsList = model.history->MyRoomsList();
  press("enter");
  EXPECT_EQ(model.modalErr, "Удалить можно только комнаты, где вы админ");
  EXPECT_EQ(sentTypes(), std::vector<std::string>{"list_my_rooms"});
  EXPECT_NE(screen().find("Удалить можно только комнаты, где вы админ"), std::string::npos);
}

}  // namespace
}  // namespace plumo::chat_test
