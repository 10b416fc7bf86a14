/*
 * Tests room chat between anna and boris, who share the room "Общая" that the fixture sets up
 * before each test. It covers room broadcasts, typing notices, direct messages, refusals for
 * non-members, paging back through history, state surviving a server restart, and clients that
 * send garbage. The fixture drains the member-list notices sent while it sets up, so each test
 * starts reading from fresh answers. Requests go through ScriptedClient, while the garbage cases
 * write raw bytes through RawTlsClient.
 */
#include <gtest/gtest.h>

#include <regex>

#include "protocol/encoder.hpp"
#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

class ChatTest : public ::testing::Test {
 protected:
  // Each skipTo("members") consumes the member-list notice produced by a step, including the one
  // anna receives when boris enters. This leaves no stale notices in front of what a test expects.
  ChatTest() {
    anna.signUp("anna", "пароль", "Анна");
    boris.signUp("boris");
    anna.send(Message{.Type = "create_room", .Room = "Общая"});
    anna.skipTo("members");
    boris.enter("Общая");
    boris.skipTo("members");
    anna.skipTo("members");
  }

  void say(ScriptedClient& who, std::string text) {
    // The room is named in lower case on purpose. Answers still carry "Общая", so room names are
    // matched regardless of case.
    who.send(Message{.Type = "room_msg", .Room = "общая", .Text = std::move(text)});
  }

  TestServer server;
  ScriptedClient anna{server.address()};
  ScriptedClient boris{server.address()};
};

TEST_F(ChatTest, RoomMessagesReachEveryonePresentTheSenderIncluded) {
  // The angle brackets and ampersand must come back unchanged in the text.
  say(anna, "привет <всем> & каждому");
  const Message mine = anna.expect("room_msg");
  const Message theirs = boris.expect("room_msg");
  // The sender's own copy must be identical in every field to the copy the other member receives.
  EXPECT_EQ(mine, theirs);
  EXPECT_EQ(mine.From, "anna");
  EXPECT_EQ(mine.Display, "Анна");
  EXPECT_EQ(mine.Room, "Общая");
  EXPECT_EQ(mine.Text, "привет <всем> & каждому");
  EXPECT_GT(mine.MsgID, 0);
  // The time must be UTC to the second, in the form yyyy-mm-ddThh:mm:ssZ.
  EXPECT_TRUE(std::regex_match(mine.Time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

  say(boris, "ответ");
  // Message IDs grow in the order the messages are sent.
  EXPECT_GT(anna.expect("room_msg").MsgID, mine.MsgID);
  EXPECT_EQ(boris.expect("room_msg").From, "boris");
}

TEST_F(ChatTest, TypingGoesToTheOthersOnly) {
  anna.send(Message{.Type = "typing", .Room = "Общая"});
  const Message typing = boris.expect("typing");
  EXPECT_EQ(typing.From, "anna");
  EXPECT_EQ(typing.Room, "Общая");
  anna.send(Message{.Type = "list_rooms"});
  // A typing notice echoed back to anna would arrive before the rooms answer, so receiving rooms
  // first shows that no echo was sent.
  EXPECT_EQ(anna.next().Type, "rooms");  // no typing notice of her own came first
}

TEST_F(ChatTest, DirectMessagesGoToTheAddresseeAndBackToTheSender) {
  // The addressee is named in upper case. The delivered message has To set to "anna", and Peer
  // names the other party as each side sees it.
  boris.send(Message{.Type = "direct_msg", .To = "ANNA", .Room = "Общая", .Text = "лично"});
  const Message received = anna.expect("direct_msg");
  const Message echoed = boris.expect("direct_msg");
  EXPECT_EQ(received.From, "boris");
  EXPECT_EQ(received.To, "anna");
  EXPECT_EQ(received.Peer, "boris");
  EXPECT_EQ(echoed.Peer, "anna");
  EXPECT_EQ(received.MsgID, echoed.MsgID);
  EXPECT_EQ(received.Text, "лично");

  boris.send(Message{.Type = "direct_msg", .To = "nobody", .Text = "эй"});
  EXPECT_FALSE(boris.expect("error").Text.empty());
}

TEST_F(ChatTest, RequestsOutsideTheRoomAreRefused) {
  ScriptedClient outsider(server.address());
  outsider.signUp("vera");
  for (const char* type : {"room_msg", "history_request"}) {
    outsider.send(Message{.Type = type, .Room = "Общая", .Text = "x"});
    const Message error = outsider.expect("error");
    EXPECT_EQ(error.Code, "not_member") << type;
    EXPECT_NE(error.Text.find("не участник"), std::string::npos) << error.Text;
  }
  // Text made only of spaces is refused with an error.
  say(anna, "   ");
  EXPECT_FALSE(anna.expect("error").Text.empty());
}

TEST_F(ChatTest, HistoryPagesBackThroughMoreThanFiftyMessages) {
  for (int i = 1; i <= 60; ++i) say(anna, "сообщение " + std::to_string(i));
  // Boris reads all 60 broadcasts so that his queue holds none of them afterwards.
  for (int i = 1; i <= 60; ++i) boris.expect("room_msg");

  ScriptedClient late(server.address());
  late.signUp("vera");
  late.send(Message{.Type = "join_room", .Room = "Общая"});
  // Joining sends the 50 newest messages, numbers 11 to 60, oldest first. HasMore is set because
  // 10 older messages remain.
  const Message history = late.skipTo("history");
  ASSERT_EQ(history.Messages.size(), 50u);
  EXPECT_TRUE(history.HasMore);
  EXPECT_EQ(history.Messages.front().Text, "сообщение 11");
  EXPECT_EQ(history.Messages.back().Text, "сообщение 60");

  // Asking for messages before number 11 returns numbers 1 to 10. That is fewer than the limit of
  // 50, so HasMore is false.
  late.send(Message{.Type = "history_request",
                    .Room = "Общая",
                    .BeforeID = history.Messages.front().MsgID,
                    .Limit = 50});
  const Message older = late.skipTo("history_before");
  ASSERT_EQ(older.Messages.size(), 10u);
  EXPECT_FALSE(older.HasMore);
  EXPECT_EQ(older.Messages.front().Text, "сообщение 1");
  EXPECT_EQ(older.Messages.back().Text, "сообщение 10");

  // Before number 10 with a limit of 3, the page is the nearest three, numbers 7 to 9. Numbers 1
  // to 6 remain, so HasMore is true.
  late.send(Message{.Type = "history_request",
                    .Room = "Общая",
                    .BeforeID = older.Messages.back().MsgID,
                    .Limit = 3});
  const Message small = late.skipTo("history_before");
  ASSERT_EQ(small.Messages.size(), 3u);
  EXPECT_TRUE(small.HasMore);
  EXPECT_EQ(small.Messages.front().Text, "сообщение 7");
}

TEST_F(ChatTest, NothingIsLostAcrossARestart) {
  // Each change before the restart waits for its answer so that it is stored before the server
  // stops.
  say(anna, "до перезапуска");
  anna.expect("room_msg");
  boris.send(Message{.Type = "set_display", .DisplayName = "Борис"});
  boris.skipTo("system");
  anna.send(Message{.Type = "admin_add_mod", .To = "boris", .Room = "Общая"});
  anna.skipTo("system");
  anna.send(Message{.Type = "edit_room", .Room = "Общая", .NewPassword = "секрет"});
  anna.skipTo("system");
  // A short-lived client registers vera, so the ban that follows targets an existing account.
  ScriptedClient(server.address()).signUp("vera");
  anna.send(Message{.Type = "admin_ban", .To = "vera", .Room = "Общая"});
  anna.skipTo("system");

  server.restart();
  ScriptedClient veraAgain(server.address());
  EXPECT_EQ(veraAgain.logIn("vera").Type, "login_ok");
  veraAgain.send(Message{.Type = "join_room", .Room = "Общая", .Password = "секрет"});
  // Even with the correct room password, the ban kept across the restart refuses vera.
  EXPECT_EQ(veraAgain.expect("error").Code, "banned");
  ScriptedClient annaAgain(server.address());
  const Message ok = annaAgain.logIn("anna");
  ASSERT_EQ(ok.Type, "login_ok");
  ASSERT_EQ(ok.RoomsInfo.size(), 1u);
  EXPECT_EQ(ok.RoomsInfo[0].Name, "Общая");
  EXPECT_TRUE(ok.RoomsInfo[0].HasPassword);
  // Anna enters before boris so that the member list has two entries. The second entry, boris,
  // must still be a moderator.
  annaAgain.enter("Общая");
  ScriptedClient borisAgain(server.address());
  EXPECT_EQ(borisAgain.logIn("boris").DisplayName, "Борис");
  borisAgain.send(Message{.Type = "join_room", .Room = "Общая", .Password = "секрет"});
  const Message history = borisAgain.skipTo("history");
  ASSERT_EQ(history.Messages.size(), 1u);
  EXPECT_EQ(history.Messages[0].Text, "до перезапуска");
  const Message members = borisAgain.expect("members");
  ASSERT_EQ(members.MemberList.size(), 2u);
  EXPECT_TRUE(members.MemberList[1].IsModerator);
}

TEST_F(ChatTest, AMisbehavingClientDoesNotDisturbTheOthers) {
  ScriptedClient unknown(server.address());
  unknown.send(Message{.Type = "no_such_type"});
  EXPECT_EQ(unknown.expect("error").Code, "bad_first_message");

  // The login carries 17 << 20 bytes (17 MiB) of text.
  const std::string oversize = R"({"type":"login","text":")" + std::string(17 << 20, 'a') + "\"}";
  // Neither malformed JSON nor an oversized message may pass unanswered: each raw connection must
  // receive a JSON error and then be closed.
  for (const std::string& garbage : {std::string("{\"type\":\"login\",,}\n"), oversize}) {
    RawTlsClient raw(portOf(server.address()));
    raw.write(garbage);
    const std::string answer = raw.readToEnd();  // the server answers, then closes
    EXPECT_NE(answer.find("\"type\":\"error\""), std::string::npos) << answer.substr(0, 200);
  }
  say(boris, "всё ещё здесь");
  EXPECT_EQ(anna.expect("room_msg").Text, "всё ещё здесь");
  anna.send(Message{.Type = "what_is_this"});
  // After login, an unknown type only produces an error. Anna's connection stays open and her next
  // message is still delivered.
  EXPECT_EQ(anna.expect("error").Code, "unknown_type");
  say(anna, "и я");
  // Boris first skips to his own earlier broadcast, so the next room message he reads must be
  // anna's.
  EXPECT_EQ(boris.skipTo("room_msg").Text, "всё ещё здесь");
  EXPECT_EQ(boris.expect("room_msg").Text, "и я");
}

}  // namespace
}  // namespace plumo::server::testing
