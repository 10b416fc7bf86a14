/*
 * Checks room creation, joining, listing, editing and the operator's close and open commands with
 * two signed-up clients: anna, the owner with display name Анна, and boris, the guest. The
 * fixture's create() sends create_room and skips to the member list, the last answer of a
 * creation, so each test then continues with the owner inside the newest room. Creating a room
 * moves its owner out of the room they were in, which some tests use to leave a room. Names sent
 * in another letter case reach the same room, and answers report the stored spelling.
 */
#include <gtest/gtest.h>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Member;
using protocol::Message;

// Keeps only the logins from a member list, in the order the server sent them.
std::vector<std::string> logins(const Message& members) {
  std::vector<std::string> names;
  for (const Member& m : members.MemberList) names.push_back(m.Login);
  return names;
}

class RoomsTest : public ::testing::Test {
 protected:
  RoomsTest() {
    // The display name Анна is what room answers show as the owner, until it is cleared.
    owner.signUp("anna", "пароль", "Анна");
    guest.signUp("boris");
  }

  // Waits for the member list because it is the last of the four answers to a creation; stopping
  // earlier would leave answers for the test to trip over.
  void create(std::string room, std::string password = {}) {
    owner.send(
        Message{.Type = "create_room", .Room = std::move(room), .Password = std::move(password)});
    owner.skipTo("members");
  }

  TestServer server;
  ScriptedClient owner{server.address()};
  ScriptedClient guest{server.address()};
};

TEST_F(RoomsTest, CreatingARoomEntersItLikeAJoin) {
  owner.send(Message{.Type = "create_room", .Room = "Общая"});
  EXPECT_EQ(owner.expect("system").Text, "комната \"Общая\" создана");
  EXPECT_EQ(owner.expect("system").Text, "вы вошли в комнату \"Общая\"");
  const Message history = owner.expect("history");
  EXPECT_EQ(history.Room, "Общая");
  EXPECT_TRUE(history.Messages.empty());
  const Message members = owner.expect("members");
  EXPECT_EQ(members.Owner, "Анна");
  ASSERT_EQ(members.MemberList.size(), 1u);
  // The creator is the room's only member and is flagged as its owner.
  EXPECT_EQ(members.MemberList[0], (Member{.Login = "anna", .Display = "Анна", .IsOwner = true}));
}

TEST_F(RoomsTest, CreateRefusals) {
  create("Общая");
  // The refusals are a case-only variant of an existing room, a name with double quotes, and a
  // blank name. Only a non-empty explanation is checked, not a code.
  for (const char* name : {"общая", "say \"hi\"", "  "}) {
    owner.send(Message{.Type = "create_room", .Room = name});
    EXPECT_FALSE(owner.expect("error").Text.empty()) << name;
  }
}

TEST_F(RoomsTest, JoinRefusalsCarryTheirCodes) {
  create("Тайная", "секрет");
  struct Case {
    std::string room, password, code;
  };
  for (const Case& c :
       {Case{"Нет такой", "", "room_not_found"}, Case{"Тайная", "", "wrong_password"},
        Case{"тайная", "не тот", "wrong_password"}}) {
    guest.send(Message{.Type = "join_room", .Room = c.room, .Password = c.password});
    const Message error = guest.expect("error");
    EXPECT_EQ(error.Code, c.code) << c.room;
    EXPECT_FALSE(error.Text.empty());
  }
  // Operator commands match room names regardless of case too, which is why the lower-case close
  // affects Тайная.
  server.operatorCommand("close тайная");
  guest.send(Message{.Type = "join_room", .Room = "Тайная", .Password = "секрет"});
  EXPECT_EQ(guest.expect("error").Code, "room_closed");
  server.operatorCommand("open Тайная");
  guest.send(Message{.Type = "join_room", .Room = "Тайная", .Password = "секрет"});
  EXPECT_EQ(guest.expect("system").Text, "вы вошли в комнату \"Тайная\"");
}

TEST_F(RoomsTest, JoiningShowsEveryoneTheMembersAndAnotherRoomLeavesTheFirst) {
  create("Первая");
  // enter() stops at the history, leaving the member lists for the checks below.
  guest.enter("первая");
  // Both members receive the new member list, and it lists anna before boris.
  EXPECT_EQ(logins(guest.expect("members")), (std::vector<std::string>{"anna", "boris"}));
  EXPECT_EQ(logins(owner.expect("members")), (std::vector<std::string>{"anna", "boris"}));

  // Joining a room one is already in is not refused: the client gets a notice and then the same
  // history and member answers again.
  guest.send(Message{.Type = "join_room", .Room = "Первая"});
  EXPECT_EQ(guest.expect("system").Text, "вы уже в комнате \"Первая\"");
  EXPECT_EQ(guest.expect("history").Room, "Первая");
  EXPECT_EQ(logins(guest.expect("members")), (std::vector<std::string>{"anna", "boris"}));

  create("Вторая");
  // Creating Вторая takes anna out of Первая, so boris is sent a list with only himself.
  EXPECT_EQ(logins(guest.expect("members")), (std::vector<std::string>{"boris"}));
  guest.send(Message{.Type = "list_my_rooms"});
  const Message mine = guest.expect("rooms");
  // Вторая is not listed, because boris never joined it; Первая is still listed although anna left
  // it.
  ASSERT_EQ(mine.RoomsInfo.size(), 1u);  // a room once joined stays the user's room
  EXPECT_EQ(mine.RoomsInfo[0].Name, "Первая");
}

TEST_F(RoomsTest, TheOwnerEntersTheirOwnRoomWithoutThePassword) {
  create("Тайная", "секрет");
  // Creating a second room takes the owner out of Тайная, so the join below is a real entry rather
  // than an "already in" answer.
  create("Другая");
  owner.send(Message{.Type = "join_room", .Room = "Тайная"});
  EXPECT_EQ(owner.expect("system").Text, "вы вошли в комнату \"Тайная\"");
}

TEST_F(RoomsTest, RoomListsDescribeRoomsForTheAskingUser) {
  create("Тайная", "секрет");
  create("Открытая");
  // Clearing the display name triggers a system message and then a member list in which the owner
  // is named by login.
  owner.send(Message{.Type = "set_display", .DisplayName = ""});  // the login names the owner now
  owner.expect("system");
  EXPECT_EQ(owner.expect("members").Owner, "anna");
  guest.send(Message{.Type = "list_rooms"});
  const Message rooms = guest.expect("rooms");
  // The listing is not in creation order: Открытая was created second but comes first.
  ASSERT_EQ(rooms.RoomsInfo.size(), 2u);
  EXPECT_EQ(rooms.RoomsInfo[0],
            (protocol::RoomInfo{.Name = "Открытая", .Owner = "anna", .MembersCount = 1}));
  // Тайная has no members and so omits the count: the owner left it when creating Открытая.
  EXPECT_EQ(rooms.RoomsInfo[1],
            (protocol::RoomInfo{.Name = "Тайная", .Owner = "anna", .HasPassword = true}));
  owner.send(Message{.Type = "list_my_rooms"});
  for (const auto& info : owner.expect("rooms").RoomsInfo) EXPECT_TRUE(info.IsOwner) << info.Name;
}

TEST_F(RoomsTest, EditingARoom) {
  create("Старая");
  guest.enter("Старая");
  // The owner also receives a member list when boris joins; it is consumed so the rename answers
  // come next.
  owner.skipTo("members");

  // The rename is addressed by a lower-case name, and every member is told both the old and the
  // new names.
  owner.send(Message{.Type = "edit_room", .Room = "старая", .NewName = "Новая"});
  for (ScriptedClient* member : {&owner, &guest}) {
    const Message renamed = member->skipTo("room_renamed");
    EXPECT_EQ(renamed.OldName, "Старая");
    EXPECT_EQ(renamed.NewName, "Новая");
    EXPECT_EQ(renamed.Room, "Новая");
  }
  owner.send(Message{.Type = "edit_room", .Room = "Новая", .NewPassword = "секрет"});
  for (ScriptedClient* member : {&owner, &guest}) {
    EXPECT_EQ(member->skipTo("system").Text, "пароль комнаты \"Новая\" обновлён");
  }
  owner.send(Message{.Type = "edit_room", .Room = "Новая", .ClearPassword = true});
  for (ScriptedClient* member : {&owner, &guest}) {
    EXPECT_EQ(member->skipTo("system").Text, "пароль комнаты \"Новая\" снят");
  }

  // Only the owner may rename or delete the room; the guest's attempts are refused with a text.
  guest.send(Message{.Type = "edit_room", .Room = "Новая", .NewName = "Моя"});
  EXPECT_FALSE(guest.expect("error").Text.empty());
  guest.send(Message{.Type = "delete_room", .Room = "Новая"});
  EXPECT_FALSE(guest.expect("error").Text.empty());

  owner.send(Message{.Type = "delete_room", .Room = "Новая"});
  for (ScriptedClient* member : {&owner, &guest}) {
    EXPECT_EQ(member->skipTo("room_deleted").Room, "Новая");
  }
  // After deletion the name no longer resolves, so joining fails as room_not_found.
  guest.send(Message{.Type = "join_room", .Room = "Новая"});
  EXPECT_EQ(guest.expect("error").Code, "room_not_found");
}

TEST_F(RoomsTest, ClosingAndOpeningTellTheMembers) {
  create("Общая");
  // Closing by a lower-case name still tells the members, with the room's stored spelling both in
  // the field and quoted in the text.
  server.operatorCommand("close общая");
  const Message closed = owner.expect("room_closed");
  EXPECT_EQ(closed.Room, "Общая");
  EXPECT_NE(closed.Text.find("\"Общая\""), std::string::npos);
  server.operatorCommand("open Общая");
  EXPECT_EQ(owner.expect("room_opened").Room, "Общая");
}

}  // namespace
}  // namespace plumo::server::testing
