#include <gtest/gtest.h>

#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Member;
using protocol::Message;

const Member* findMember(const Message& members, std::string_view login) {
  for (const Member& m : members.MemberList) {
    if (m.Login == login) return &m;
  }
  return nullptr;
}

bool hasMember(const Message& members, std::string_view login) {
  return findMember(members, login) != nullptr;
}

// The owner anna, the moderator boris and the members vera and gleb, all in one room.
class AdminTest : public ::testing::Test {
 protected:
  AdminTest() {
    owner.signUp("anna");
    owner.send(Message{.Type = "create_room", .Room = "Общая"});
    const std::pair<ScriptedClient*, const char*> members[] = {
        {&moderator, "boris"}, {&vera, "vera"}, {&gleb, "gleb"}};
    for (auto [client, login] : members) {
      client->signUp(login);
      client->enter("общая");
    }
    owner.send(Message{.Type = "admin_add_mod", .To = "boris", .Room = "Общая"});
    settle();
  }

  std::vector<ScriptedClient*> everyone() { return {&owner, &moderator, &vera, &gleb}; }

  // Waits until every client has heard everything the server sent it so far. The room's
  // broadcasts may travel through the shared database, and a member list is read when its
  // notice arrives, so neither a direct answer nor the look of a list tells that all are in; a
  // room message travels the same way behind them.
  void settle() {
    owner.send(Message{.Type = "room_msg", .Room = "Общая", .Text = "все здесь"});
    for (ScriptedClient* client : everyone()) client->skipTo("room_msg");
  }

  void command(ScriptedClient& actor, std::string type, std::string target) {
    actor.send(Message{.Type = std::move(type), .To = std::move(target), .Room = "Общая"});
  }

  TestServer server;
  ScriptedClient owner{server.address()};
  ScriptedClient moderator{server.address()};
  ScriptedClient vera{server.address()};
  ScriptedClient gleb{server.address()};
};

TEST_F(AdminTest, AKickedMemberLeavesTheRoomAndTheOthersSeeIt) {
  command(moderator, "admin_kick", "vera");
  EXPECT_EQ(vera.expect("kicked").Room, "Общая");
  EXPECT_FALSE(hasMember(owner.expect("members"), "vera"));
  EXPECT_FALSE(moderator.skipTo("system").Text.empty());
  vera.send(Message{.Type = "list_my_rooms"});
  EXPECT_TRUE(vera.expect("rooms").RoomsInfo.empty());
}

TEST_F(AdminTest, RefusedCommandsChangeNothing) {
  command(owner, "admin_add_mod", "gleb");
  settle();
  struct Case {
    ScriptedClient* actor;
    std::string type, target;
  };
  const Case cases[] = {
      {&moderator, "admin_kick", "anna"},        // nobody acts on the owner
      {&moderator, "admin_ban", "gleb"},         // nor a moderator on another moderator
      {&moderator, "admin_add_mod", "vera"},     // only the owner appoints moderators
      {&moderator, "admin_remove_mod", "gleb"},  // and removes them
      {&vera, "admin_kick", "gleb"},             // members have no powers
      {&vera, "admin_list_bans", ""},
      {&owner, "admin_kick", "anna"},  // not on oneself
      {&owner, "admin_kick", "nobody"},
  };
  for (const Case& c : cases) {
    command(*c.actor, c.type, c.target);
    const Message refusal = c.actor->expect("error");
    EXPECT_FALSE(refusal.Text.empty()) << c.type << " " << c.target;
  }
  owner.send(Message{.Type = "list_rooms"});
  EXPECT_EQ(owner.expect("rooms").RoomsInfo.at(0).MembersCount, 4);
}

TEST_F(AdminTest, ABanKeepsTheUserOutUntilUnbanned) {
  command(moderator, "admin_ban", "gleb");
  EXPECT_EQ(gleb.expect("kicked").Room, "Общая");
  gleb.send(Message{.Type = "join_room", .Room = "Общая"});
  EXPECT_EQ(gleb.expect("error").Code, "banned");

  command(owner, "admin_list_bans", "");
  const Message bans = owner.skipTo("admin_bans");
  ASSERT_EQ(bans.MemberList.size(), 1u);
  EXPECT_EQ(bans.MemberList[0].Login, "gleb");

  command(owner, "admin_unban", "gleb");
  owner.skipTo("system");
  gleb.send(Message{.Type = "join_room", .Room = "Общая"});
  EXPECT_EQ(gleb.expect("system").Text, "вы вошли в комнату \"Общая\"");
}

TEST_F(AdminTest, ModeratorsShowInTheMemberList) {
  auto roleOf = [](const Message& members, std::string_view login) {
    const Member* m = findMember(members, login);
    return m && m->IsModerator;
  };
  command(owner, "admin_add_mod", "vera");
  EXPECT_TRUE(roleOf(gleb.expect("members"), "vera"));
  command(owner, "admin_remove_mod", "boris");
  const Message members = gleb.expect("members");
  EXPECT_FALSE(roleOf(members, "boris"));
  EXPECT_TRUE(roleOf(members, "vera"));
}

}  // namespace
}  // namespace plumo::server::testing
