#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "cluster_instance.hpp"
#include "core/pg_connection.hpp"
#include "scripted_client.hpp"
#include "support/scratch_database.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;
using Session = ClusterInstance::Session;

std::string testCluster() {
  const char* cluster = std::getenv("PLUMO_TEST_POSTGRES");
  return cluster != nullptr ? cluster : "";
}

std::vector<std::string> loginsOf(const Message& members) {
  std::vector<std::string> logins;
  for (const auto& member : members.MemberList) logins.push_back(member.Login);
  return logins;
}

// Two instances of the chat rules on one PostgreSQL database, as two server processes behind
// a load balancer would be.
class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testCluster().empty()) GTEST_SKIP() << "several instances need PostgreSQL";
    database_.emplace(testCluster());
    one.emplace(database_->conninfo());
    two.emplace(database_->conninfo());
  }

  // Takes in both instances' events until `done` holds; false if it does not within a
  // bounded number of rounds.
  bool until(const std::function<bool()>& done) {
    for (int round = 0; round < 400; ++round) {
      if (done()) return true;
      one->pump(std::chrono::milliseconds(5));
      two->pump(std::chrono::milliseconds(5));
    }
    return done();
  }

  // Ends the database connection the second instance listens on, and waits until the database
  // no longer counts the instance as alive.
  bool cutOffSecondInstance() {
    std::string error;
    auto admin = PgConnection::open(database_->conninfo(), error);
    if (!admin) {
      ADD_FAILURE() << error;
      return false;
    }
    const PgRows ended = admin->run(
        "SELECT pg_terminate_backend(backend_pid) FROM instances WHERE id = $1", {two->id()});
    return ended.ok() && until([&] {
             return admin->run("SELECT 1 FROM live_instances WHERE id = $1", {two->id()}).count() ==
                    0;
           });
  }

  // The next message of `type` the session receives after those already looked at.
  Message next(Session& session, std::string_view type) {
    std::size_t& seen = seen_[session.transport.get()];
    auto& received = session.transport->received;
    std::size_t found = seen;
    const bool arrived = until([&] {
      for (; found < received.size(); ++found) {
        if (received[found].Type == type) return true;
      }
      return false;
    });
    if (!arrived) {
      ADD_FAILURE() << "no " << type << " came";
      return Message{.Type = "<none>"};
    }
    seen = found + 1;
    return received[found];
  }

  // Everything of `type` received so far.
  static std::vector<Message> all(const Session& session, std::string_view type) {
    std::vector<Message> found;
    for (const Message& msg : session.transport->received) {
      if (msg.Type == type) found.push_back(msg);
    }
    return found;
  }

  Session signUp(ClusterInstance& instance, std::string login) {
    Session session = instance.connect();
    instance.send(session, Message{.Type = "auth", .Login = login, .Password = "пароль"});
    EXPECT_EQ(next(session, "register_ok").Login, login);
    return session;
  }

  Session logIn(ClusterInstance& instance, std::string login) {
    Session session = instance.connect();
    instance.send(session, Message{.Type = "login", .Login = login, .Password = "пароль"});
    return session;
  }

  // The owner creates the room on the first instance and the guest enters on the second.
  void meetInRoom(Session& owner, Session& guest) {
    one->send(owner, Message{.Type = "create_room", .Room = "Общая"});
    two->send(guest, Message{.Type = "join_room", .Room = "общая"});
    next(guest, "history");
    ASSERT_TRUE(until([&] {
      const auto lists = all(owner, "members");
      return !lists.empty() && lists.back().MemberList.size() == 2;
    }));
  }

  std::optional<test_support::ScratchDatabase> database_;
  std::optional<ClusterInstance> one;
  std::optional<ClusterInstance> two;
  std::unordered_map<const RecordingTransport*, std::size_t> seen_;
};

TEST_F(ClusterTest, RoomEventsReachTheMembersOnEitherInstanceInOneOrder) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  meetInRoom(anna, boris);
  EXPECT_EQ(loginsOf(all(anna, "members").back()), (std::vector<std::string>{"anna", "boris"}));
  EXPECT_TRUE(until([&] {
    const auto lists = all(boris, "members");
    return !lists.empty() && loginsOf(lists.back()) == std::vector<std::string>{"anna", "boris"};
  }));

  // Messages from both instances, interleaved: both members see one order, the ids rising.
  for (int i = 0; i < 4; ++i) {
    const auto [instance, author] = i % 2 == 0 ? std::pair{&*one, &anna} : std::pair{&*two, &boris};
    instance->send(*author,
                   Message{.Type = "room_msg", .Room = "Общая", .Text = std::to_string(i)});
  }
  std::vector<Message> seenByAnna, seenByBoris;
  for (int i = 0; i < 4; ++i) {
    seenByAnna.push_back(next(anna, "room_msg"));
    seenByBoris.push_back(next(boris, "room_msg"));
  }
  EXPECT_EQ(seenByAnna, seenByBoris);
  for (std::size_t i = 1; i < seenByAnna.size(); ++i) {
    EXPECT_GT(seenByAnna[i].MsgID, seenByAnna[i - 1].MsgID);
  }
  EXPECT_EQ(seenByAnna[0].From, "anna");
  EXPECT_EQ(seenByAnna[0].Room, "Общая");
  // The ids are the database's: a later entry finds the same messages in the history.
  Session vera = signUp(*one, "vera");
  one->send(vera, Message{.Type = "join_room", .Room = "Общая"});
  const Message history = next(vera, "history");
  ASSERT_EQ(history.Messages.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(history.Messages[i].MsgID, seenByAnna[i].MsgID);
    EXPECT_EQ(history.Messages[i].Text, seenByAnna[i].Text);
  }

  // Typing reaches the others only: boris's message after it shows that anna had none.
  one->send(anna, Message{.Type = "typing", .Room = "Общая"});
  EXPECT_EQ(next(boris, "typing").From, "anna");
  two->send(boris, Message{.Type = "room_msg", .Room = "Общая", .Text = "после"});
  next(anna, "room_msg");
  EXPECT_TRUE(all(anna, "typing").empty());
}

// Posted at the same moment on both instances, a room's messages still reach everybody in the
// order of their ids, as a later history lists them.
TEST_F(ClusterTest, MessagesPostedAtOnceOnBothInstancesArriveInTheOrderOfTheirIds) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  meetInRoom(anna, boris);
  constexpr int kEach = 25;  // within a user's burst
  auto post = [](ClusterInstance& instance, const Session& author) {
    for (int i = 0; i < kEach; ++i) {
      instance.send(author, Message{.Type = "room_msg", .Room = "Общая", .Text = "x"});
    }
  };
  std::thread first([&] { post(*one, anna); });
  std::thread second([&] { post(*two, boris); });
  first.join();
  second.join();
  std::vector<std::int64_t> idsForAnna, idsForBoris;
  for (int i = 0; i < 2 * kEach; ++i) {
    idsForAnna.push_back(next(anna, "room_msg").MsgID);
    idsForBoris.push_back(next(boris, "room_msg").MsgID);
  }
  EXPECT_EQ(idsForAnna, idsForBoris);
  EXPECT_TRUE(std::is_sorted(idsForAnna.begin(), idsForAnna.end()));
  EXPECT_EQ(std::adjacent_find(idsForAnna.begin(), idsForAnna.end()), idsForAnna.end());
}

TEST_F(ClusterTest, RoomChangesOnOneInstanceReachTheOther) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  meetInRoom(anna, boris);

  one->send(anna, Message{.Type = "edit_room", .Room = "Общая", .NewName = "Главная"});
  const Message renamed = next(boris, "room_renamed");
  EXPECT_EQ(renamed.OldName, "Общая");
  EXPECT_EQ(renamed.NewName, "Главная");

  one->send(anna, Message{.Type = "admin_add_mod", .To = "boris", .Room = "Главная"});
  EXPECT_TRUE(until([&] {
    const auto lists = all(boris, "members");
    return !lists.empty() && lists.back().MemberList.size() == 2 &&
           lists.back().MemberList[1].IsModerator;
  }));

  one->send(anna, Message{.Type = "admin_kick", .To = "boris", .Room = "Главная"});
  EXPECT_EQ(next(boris, "kicked").Room, "Главная");
  EXPECT_TRUE(until(
      [&] { return loginsOf(all(anna, "members").back()) == std::vector<std::string>{"anna"}; }));
  // Kicked means out: boris's messages to the room are refused on his own instance.
  two->send(boris, Message{.Type = "room_msg", .Room = "Главная", .Text = "эй"});
  EXPECT_EQ(next(boris, "error").Code, "not_member");

  two->send(boris, Message{.Type = "join_room", .Room = "Главная"});
  next(boris, "history");
  one->service().operatorCommand("close Главная");
  EXPECT_EQ(next(boris, "room_closed").Room, "Главная");
  one->send(anna, Message{.Type = "delete_room", .Room = "Главная"});
  EXPECT_EQ(next(boris, "room_deleted").Room, "Главная");
  // Out of the deleted room on his own instance too.
  two->send(boris, Message{.Type = "join_room", .Room = "Главная"});
  EXPECT_EQ(next(boris, "error").Code, "room_not_found");
}

TEST_F(ClusterTest, DirectMessagesAndTheOnlineCheckSpanInstances) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  one->send(anna, Message{.Type = "direct_msg", .To = "boris", .Text = "лично"});
  const Message received = next(boris, "direct_msg");
  const Message echo = next(anna, "direct_msg");
  EXPECT_EQ(received.From, "anna");
  EXPECT_EQ(received.Peer, "anna");
  EXPECT_EQ(echo.Peer, "boris");
  EXPECT_EQ(received.Text, "лично");
  EXPECT_EQ(received.MsgID, echo.MsgID);
  EXPECT_GT(received.MsgID, 0);

  // boris's session on the second instance answers its ping: a login on the first is refused.
  Session again = logIn(*one, "boris");
  until([&] { return !all(boris, "ping").empty(); });
  two->send(boris, Message{.Type = "pong"});
  EXPECT_EQ(next(again, "error").Code, "already_online");
  EXPECT_TRUE(again.transport->closed);
  EXPECT_FALSE(boris.transport->closed);

  // A session that stays silent is taken over once the wait is over.
  Session taking = logIn(*one, "boris");
  until([&] { return all(boris, "ping").size() == 2; });
  EXPECT_TRUE(taking.transport->inputHeld);
  one->runtime().fireTimers();
  EXPECT_EQ(next(taking, "login_ok").Login, "boris");
  EXPECT_TRUE(until([&] { return boris.transport->closed; }));
  // Direct messages now go to the new session.
  one->send(anna, Message{.Type = "direct_msg", .To = "boris", .Text = "снова"});
  EXPECT_EQ(next(taking, "direct_msg").Text, "снова");
}

TEST_F(ClusterTest, TheSessionsOfAnInstanceThatDiedStopCounting) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  meetInRoom(anna, boris);

  // The second instance dies: the database loses the connection it listened on, as when the
  // process is killed.
  ASSERT_TRUE(cutOffSecondInstance());

  // boris logs in again at once, and the room no longer lists his old session.
  Session back = logIn(*one, "boris");
  EXPECT_EQ(next(back, "login_ok").Login, "boris");
  EXPECT_TRUE(until(
      [&] { return loginsOf(all(anna, "members").back()) == std::vector<std::string>{"anna"}; }));
  one->send(anna, Message{.Type = "direct_msg", .To = "boris", .Text = "ты тут?"});
  EXPECT_EQ(next(back, "direct_msg").Text, "ты тут?");
}

// An instance that lost its link to the database for a while and was taken for dead records
// its sessions again when the link is back.
TEST_F(ClusterTest, AnInstanceBackFromALostLinkIsCountedAgain) {
  Session anna = signUp(*one, "anna");
  Session boris = signUp(*two, "boris");
  meetInRoom(anna, boris);
  ASSERT_TRUE(cutOffSecondInstance());
  one->service().sweepPresence();
  ASSERT_TRUE(until(
      [&] { return loginsOf(all(anna, "members").back()) == std::vector<std::string>{"anna"}; }));

  ASSERT_TRUE(two->service().bus().reopen());
  two->service().rejoinCluster();
  EXPECT_TRUE(until([&] {
    return loginsOf(all(anna, "members").back()) == std::vector<std::string>{"anna", "boris"};
  }));
  two->send(boris, Message{.Type = "room_msg", .Room = "Общая", .Text = "я вернулся"});
  EXPECT_EQ(next(anna, "room_msg").Text, "я вернулся");
}

// Two real servers on one database: the network loop watches for the other's events.
TEST(TwoServersTest, AMessageOnOneServerReachesTheMembersOnTheOther) {
  if (testCluster().empty()) GTEST_SKIP() << "several instances need PostgreSQL";
  TestServer first;
  TestServer second{ServerConfig{.postgres = first.postgres()}};
  ScriptedClient anna(first.address());
  ScriptedClient boris(second.address());
  anna.signUp("anna");
  boris.signUp("boris");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  anna.skipTo("members");
  boris.enter("Общая");
  EXPECT_EQ(anna.skipTo("members").MemberList.size(), 2u);
  boris.send(Message{.Type = "room_msg", .Room = "Общая", .Text = "привет"});
  const Message theirs = anna.skipTo("room_msg");
  EXPECT_EQ(theirs.From, "boris");
  EXPECT_EQ(theirs.Text, "привет");
  EXPECT_EQ(theirs.MsgID, boris.skipTo("room_msg").MsgID);
}

}  // namespace
}  // namespace plumo::server::testing
