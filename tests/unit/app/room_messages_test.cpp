/*
 * Tests how the chat model handles server messages about rooms: room lists, member lists, chat and
 * direct messages, history, typing, kicks, room events and system notices. Each message goes
 * through Update with the fixture's connection. The checks then look at the room map, the message
 * list and its ids, the open dialog and the History loaded from a ProfileStore in a temporary
 * folder. Room names are matched and keyed case-blind throughout, so most tests mix letter cases
 * on purpose. Several system notices are recognised by their text and a quoted room name, and they
 * change the current room and the remembered rooms.
 */
#include <filesystem>

#include "chat_fixture.hpp"
#include "store/memory_credential_store.hpp"
#include "support/temp_dir.hpp"

namespace plumo::chat_test {
namespace {

// Only the name and the member count are set. The other flags are left at their defaults unless a
// test sets them.
protocol::RoomInfo summary(std::string name, int64_t members = 1) {
  protocol::RoomInfo r;
  r.Name = std::move(name);
  r.MembersCount = members;
  return r;
}

protocol::Member member(std::string login, std::string display, bool owner = false,
                        bool moderator = false) {
  // The login fills the first two fields of the member.
  return protocol::Member{login, login, std::move(display), owner, moderator};
}

class RoomMessagesTest : public ChatTest {
 protected:
  // Runs after the members below are set up, so the folder path exists by the time the store is
  // made, and the history is loaded for the fixture's login "me".
  RoomMessagesTest() {
    profiles = std::make_shared<store::ProfileStore>(
        folder.string(), std::make_shared<store::MemoryCredentialStore>());
    model.history = std::make_shared<store::History>(store::loadHistory(*profiles, "me"));
  }

  void serve(const protocol::Message& msg) { model.Update(serverMsg{msg, conn}); }
  protocol::Message system(std::string text) {
    protocol::Message m = message("system");
    m.Text = std::move(text);
    return m;
  }

  // It is declared before folder, which is built from its path. Reordering these members would
  // read the directory too early.
  test_support::TempDir temp_{"plumo-room-msgs"};
  std::filesystem::path folder = temp_.path() / "profiles";  // made by the store
  std::shared_ptr<store::ProfileStore> profiles;
};

TEST_F(RoomMessagesTest, RoomsRememberTheUsersRoomsButOnlyFillAnOpenBrowser) {
  model.history->RememberRoom("Chess", "secret", false);
  protocol::Message rooms = message("rooms");
  rooms.RoomsInfo = {summary("chess", 3), summary("Go"), summary("dm")};
  rooms.RoomsInfo[2].Direct = true;
  serve(rooms);
  // With no dialog open the list fills the room map, and it is also remembered as the user's
  // rooms, direct ones included.
  EXPECT_EQ(model.rooms.size(), 3u);
  ASSERT_EQ(model.history->MyRooms().size(), 3u) << "direct rooms are remembered too";
  // The password remembered under "Chess" survives a list entry spelled "chess", since rooms are
  // keyed case-blind.
  EXPECT_EQ(model.history->RoomPassword("Chess"), "secret");

  // The browser's answer lists every room of the server: it must not become "my rooms".
  model.openRoomBrowser();
  rooms.RoomsInfo = {summary("Strangers", 9), summary("dm2")};
  rooms.RoomsInfo[1].Direct = true;
  serve(rooms);
  // The browser list leaves out the direct room.
  ASSERT_EQ(model.roomBrowser.roomBrowserList.size(), 1u);
  EXPECT_EQ(model.roomBrowser.roomBrowserList[0].Name, "Strangers");
  EXPECT_EQ(model.history->MyRooms().size(), 3u);
  EXPECT_EQ(model.history->MyRooms().count("strangers"), 0u);
}

TEST_F(RoomMessagesTest, RoomsWithTheDeleteListKeepsAdminRoomsAndClampsTheSelection) {
  model.openDeleteRoomList();
  // The selection and the scroll start past the end of the list that will arrive.
  model.myRooms.myRoomsIdx = 5;
  model.myRooms.myRoomsScroll = 4;
  protocol::Message rooms = message("rooms");
  rooms.RoomsInfo = {summary("a"), summary("b"), summary("c")};
  rooms.RoomsInfo[0].IsOwner = true;
  rooms.RoomsInfo[2].IsOwner = true;
  serve(rooms);
  // Only the rooms the user owns are kept, and the selection and the scroll are clamped to the
  // last of them.
  ASSERT_EQ(model.myRooms.myRoomsList.size(), 2u);
  EXPECT_EQ(model.myRooms.myRoomsList[1].Name, "c");
  EXPECT_EQ(model.myRooms.myRoomsIdx, 1);
  EXPECT_EQ(model.myRooms.myRoomsScroll, 1);
}

TEST_F(RoomMessagesTest, MembersKeepTheOwnerAndFeedOnlyTheCurrentRoomsAdminList) {
  enterRoom("Chess");
  protocol::Message members = message("members");
  // The room is matched case-blind against the current room "Chess".
  members.Room = "CHESS";
  members.Owner = "Boss";
  members.MemberList = {member("me", "Я"), member("bob", "Bob")};
  serve(members);
  // A later list with no owner keeps the stored owner, while the member list is replaced.
  members.Owner = "";
  members.MemberList.pop_back();
  serve(members);
  EXPECT_EQ(model.rooms["chess"]->Owner, "Boss");
  EXPECT_EQ(model.rooms["chess"]->MemberList.size(), 1u);

  model.md = modeAdmin;
  model.admin.adminIdx = 3;
  // Members of another room do not reach the admin list.
  members.Room = "Other";
  serve(members);
  EXPECT_TRUE(model.admin.adminUsers.empty());
  members.Room = "chess";
  serve(members);
  EXPECT_EQ(model.admin.adminUsers.size(), 1u);
  // The admin selection at 3 is clamped to the single member left.
  EXPECT_EQ(model.admin.adminIdx, 0);
}

TEST_F(RoomMessagesTest, RoomAndDirectMessagesAreShownWhateverTheRoom) {
  enterRoom("Chess");
  model.Update(tui::WindowSizeEvent{60, 24});  // wrap at 18
  protocol::Message m = message("room_msg");
  m.Room = "Elsewhere";
  m.From = "bob";
  m.Text = "hi :-)";
  m.Time = "2024-01-01T08:09:10Z";
  // The clock is set to the same day as both messages, so only the time of day is shown.
  now = std::chrono::sys_days(2024y / 1 / 1) + 8h + 15min;  // the same day: the time alone
  m.MsgID = 7;
  serve(m);
  protocol::Message dm = message("direct_msg");
  // The sender is the user's own login in another case, so the line is shown as sent by "вы" to
  // the recipient.
  dm.From = "ME";
  dm.To = "bob";
  dm.Text = "psst 🙂";
  dm.Time = "2024-01-01T08:10:00Z";
  dm.MsgID = 8;
  serve(dm);
  dm.From = "bob";
  dm.Display = "Bob";
  dm.Peer = "";
  dm.MsgID = 9;
  serve(dm);
  // The line is shown although it belongs to another room. The emoji is drawn as ":-)", and a
  // direct message from someone else is marked as personal.
  EXPECT_EQ(plainMessages(),
            (std::vector<std::string>{"[08:09] bob: hi :-)", "[08:10] вы → bob: psst :-)",
                                      "[08:10] Bob (личное): psst :-)"}));
  std::vector<std::string> drawn;
  for (const std::string& l : model.msgViewport.visibleLines(model.messages)) {
    drawn.push_back(tui::stripAnsi(l));
  }
  // The wrapping breaks lines at 18 columns, preferring spaces.
  EXPECT_EQ(drawn, (std::vector<std::string>{"[08:09] bob: hi :-", ")",  // may break after "-"
                                             "[08:10] вы → bob:", "psst :-)", "[08:10] Bob",
                                             "(личное): psst :-)"}));
  // The ids follow the lines one for one.
  EXPECT_EQ(model.msgIDs, (std::vector<int64_t>{7, 8, 9}));
}

TEST_F(RoomMessagesTest, HistoryReplacesTheListAndEntersTheRoom) {
  model.addLine("old", 0);
  model.pendingRoom = "chess";
  model.reconnectRoom = "chess";
  model.historyLoading = true;
  protocol::Message h = message("history");
  h.Room = "Chess";
  h.HasMore = true;
  serve(h);
  // An empty history keeps the old lines but still takes HasMore and ends the rejoin after a
  // reconnection.
  EXPECT_EQ(model.messages.size(), 1u) << "an empty history keeps the list";
  EXPECT_TRUE(model.hasMoreHistory);
  EXPECT_TRUE(model.reconnectRoom.empty());

  protocol::Message m = message("room_msg");
  m.From = "bob";
  m.Text = "first";
  m.MsgID = 11;
  h.Messages = {m};
  h.HasMore = false;
  serve(h);
  EXPECT_EQ(model.currentRoom, "Chess");
  EXPECT_TRUE(model.pendingRoom.empty());
  EXPECT_FALSE(model.hasMoreHistory);
  // A non-empty history replaces the list. It is followed by a greeting line with id 0, and a
  // message with no time shows empty brackets.
  EXPECT_EQ(plainMessages(), (std::vector<std::string>{"[] bob: first", "Привет, Я!"}));
  EXPECT_EQ(model.msgIDs, (std::vector<int64_t>{11, 0}));
}

TEST_F(RoomMessagesTest, TypingOnlyFromOthersInTheCurrentRoom) {
  enterRoom("Chess");
  protocol::Message t = message("typing");
  t.Room = "chess";
  // The user's own typing, given in another case, is ignored.
  t.From = "ME";
  serve(t);
  t.From = "bob";
  t.Room = "Other";
  serve(t);
  EXPECT_TRUE(model.typingUsers.empty());
  t.Room = "CHESS";
  serve(t);
  ASSERT_EQ(model.typingUsers.count("bob"), 1u);
  // The entry records when the typing was seen, taken from the fixture's clock.
  EXPECT_EQ(model.typingUsers["bob"], now);
}

TEST_F(RoomMessagesTest, KickedLeavesTheRoomAndClosesTheDialog) {
  enterRoom("Chess");
  model.history->RememberRoom("Chess", "", false);
  model.addLine("a", 1);
  // An open dialog must close when the user is kicked.
  model.md = modeCreateRoom;
  protocol::Message k = message("kicked");
  k.Room = "Chess";
  serve(k);
  EXPECT_TRUE(model.currentRoom.empty());
  EXPECT_EQ(model.md, modeNone);
  // The list is replaced by the one kick notice, and the room is forgotten from history.
  EXPECT_EQ(plainMessages(), std::vector<std::string>{"[X] Вас кикнули из комнаты: Chess"});
  EXPECT_TRUE(model.history->MyRooms().empty());
}

TEST_F(RoomMessagesTest, RoomEvents) {
  enterRoom("Chess");
  model.addLine("a", 1);
  protocol::Message closed = message("room_closed");
  // The closed room is found by the quoted name in the text, case-blind.
  closed.Text = "комната \"chess\" закрыта";
  serve(closed);
  EXPECT_TRUE(model.rooms["chess"]->Closed);
  protocol::Message opened = message("room_opened");
  opened.Room = "CHESS";
  // The reopened room is found by its Room field.
  serve(opened);
  EXPECT_FALSE(model.rooms["chess"]->Closed);

  // A change of letter case keeps the record under its key.
  protocol::Message renamed = message("room_renamed");
  renamed.NewName = "chess";  // no oldName: old from newName, new from room
  renamed.Room = "CHESS";
  serve(renamed);
  EXPECT_EQ(model.currentRoom, "CHESS");
  ASSERT_EQ(model.rooms.count("chess"), 1u);
  EXPECT_EQ(model.rooms["chess"]->Name, "CHESS");
  renamed.OldName = "Chess";
  // Now the rename moves the record to the new key and drops the old one.
  renamed.NewName = "Go";
  serve(renamed);
  EXPECT_EQ(model.currentRoom, "Go");
  EXPECT_EQ(model.rooms.count("chess"), 0u);
  EXPECT_EQ(model.rooms["go"]->Name, "Go");

  protocol::Message deleted = message("room_deleted");
  deleted.Text = "комната \"go\" удалена";
  // Deletion is also found by the quoted name. It leaves the room and reduces the list to the one
  // notice.
  serve(deleted);
  EXPECT_TRUE(model.currentRoom.empty());
  ASSERT_EQ(model.messages.size(), 1u);
  EXPECT_NE(tui::stripAnsi(model.messages[0]).find("удалена"), std::string::npos);
}

TEST_F(RoomMessagesTest, SystemNoticesAboutRooms) {
  model.history->RememberRoom("Chess", "old", false);
  // A password change marks the room as protected but drops the stored password, which no longer
  // holds.
  serve(system("пароль комнаты \"Chess\" обновлён"));
  EXPECT_TRUE(model.history->MyRooms().at("chess").HasPassword);
  EXPECT_EQ(model.history->RoomPassword("Chess"), std::nullopt);
  serve(system("пароль комнаты \"Chess\" снят"));
  EXPECT_FALSE(model.history->MyRooms().at("chess").HasPassword);

  // Only the lowercase notice with a quoted name counts as a creation.
  serve(system("Комната \"Upper\" создана"));  // capital letter: no match
  serve(system("комната создана"));            // no quoted name
  EXPECT_EQ(model.history->MyRooms().size(), 1u);
  serve(system("комната \"New\" создана"));
  // A created room is remembered with admin rights.
  EXPECT_TRUE(model.history->MyRooms().at("new").IsAdmin);

  model.openRoomBrowser();
  model.roomBrowser.roomBrowserErr = "x";
  model.pendingRoom = "Secret";
  model.pendingJoinPass = "pw12";
  model.memberIdx = 4;
  // The entry notice confirms the pending join. It enters the room, clears the pending state,
  // resets the member selection, remembers the join password and closes the browser.
  protocol::Message entered = system("вы вошли в комнату \"Secret\"");
  serve(entered);
  EXPECT_EQ(model.currentRoom, "Secret");
  EXPECT_TRUE(model.pendingRoom.empty());
  EXPECT_TRUE(model.pendingJoinPass.empty());
  EXPECT_EQ(model.memberIdx, 0);
  EXPECT_EQ(model.history->RoomPassword("secret"), "pw12");
  EXPECT_EQ(model.md, modeNone);
  EXPECT_TRUE(model.roomBrowser.roomBrowserErr.empty());
}

// A room without history (just created) must not show the lines of the room before it.
TEST_F(RoomMessagesTest, EnteringARoomStartsItsListAfresh) {
  enterRoom("Chess");
  model.addLine("a line of Chess", 7);
  serve(system("комната \"New\" создана"));
  // Entering a different room clears the old room's lines before the notice is shown.
  serve(system("вы вошли в комнату \"New\""));
  protocol::Message h = message("history");
  h.Room = "New";
  // The empty history that follows keeps the list as it is, which now holds only the entry notice.
  serve(h);
  EXPECT_EQ(model.currentRoom, "New");
  ASSERT_EQ(plainMessages().size(), 1u);
  EXPECT_NE(plainMessages()[0].find("вы вошли в комнату \"New\""), std::string::npos);
  EXPECT_EQ(model.msgIDs, std::vector<int64_t>{0});
  EXPECT_EQ(screen().find("a line of Chess"), std::string::npos);

  // A notice about the room already open appends to the list instead of clearing it.
  serve(system("вы уже в комнате \"New\""));  // staying in it keeps the list
  EXPECT_EQ(model.messages.size(), 2u);
}

// A confirmed creation ends the pending creation, so a later error about another room is
// handled on its own code instead of being swallowed.
TEST_F(RoomMessagesTest, ConfirmedCreationNoLongerDropsLaterJoins) {
  model.pendingRoom = "New";
  model.pendingCreateRoom = "New";
  // The creation notice for the pending created room ends that state.
  serve(system("комната \"New\" создана"));
  EXPECT_TRUE(model.pendingCreateRoom.empty());

  model.pendingRoom = "Secret";
  protocol::Message err = message("error");
  err.Code = "wrong_password";
  err.Text = "нужен пароль";
  serve(err);
  // The error now opens the join form for the pending room, with the focus on the password field.
  EXPECT_EQ(model.md, modeJoinRoom);
  EXPECT_EQ(model.joinForm.joinRoom, "Secret");
  EXPECT_EQ(model.joinForm.joinField, 1);
}

}  // namespace
}  // namespace plumo::chat_test
