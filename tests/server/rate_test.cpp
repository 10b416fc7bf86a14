#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "core/chat_store.hpp"
#include "scripted_client.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

using protocol::Message;

struct RateCase {
  const char* name;
  Rate RateLimits::*limit;
  Message request;
  std::string answer;  // the type of the first answer to an accepted request
};

// A burst beyond a user's limit is refused request by request, with nothing else lost: the
// accepted ones are answered and another user is served at once. A room message's echo comes
// back through the database's notifications when several instances share it, so it may come
// after the refusals of the requests that followed it.
TEST(RateTest, RequestsBeyondAUsersRateAreRefused) {
  const RateCase cases[] = {
      {"room messages", &RateLimits::messages,
       Message{.Type = "room_msg", .Room = "Общая", .Text = "x"}, "room_msg"},
      {"history pages", &RateLimits::historyRequests,
       Message{.Type = "history_request", .Room = "Общая", .Limit = 50}, "history_before"},
      {"room lists", &RateLimits::roomLists, Message{.Type = "list_rooms"}, "rooms"},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    RateLimits rates = unhurried();
    rates.*c.limit = Rate{.perSecond = 0.001, .burst = 3};
    TestServer server{{}, rates};
    ScriptedClient anna(server.address());
    anna.signUp("anna");
    anna.send(Message{.Type = "create_room", .Room = "Общая"});
    anna.skipTo("members");
    for (int i = 0; i < 5; ++i) anna.send(c.request);
    std::multiset<std::pair<std::string, std::string>> answers;
    for (int i = 0; i < 5; ++i) {
      const Message answer = anna.next();
      answers.emplace(answer.Type, answer.Code);
    }
    EXPECT_EQ(answers,
              (std::multiset<std::pair<std::string, std::string>>{{c.answer, ""},
                                                                  {c.answer, ""},
                                                                  {c.answer, ""},
                                                                  {"error", "rate_limited"},
                                                                  {"error", "rate_limited"}}));
    ScriptedClient boris(server.address());
    boris.signUp("boris");
    boris.enter("Общая");
    boris.send(c.request);
    EXPECT_EQ(boris.skipTo(c.answer).Type, c.answer);
  }
}

// Registrations and recovery letters are limited per address: another address still gets its.
TEST(RateTest, RegistrationsAndRecoveriesAreLimitedPerAddress) {
  RateLimits rates = unhurried();
  rates.registrations = Rate{.perSecond = 0.001, .burst = 2};
  rates.recoveries = Rate{.perSecond = 0.001, .burst = 1};
  TestServer server{{}, rates};
  const auto port = portOf(server.address());
  auto attempt = [&](const char* source, const Message& msg, std::string_view wanted) {
    RawTlsClient client(port, 0, source);
    // The answer to a request of no known type marks the end of the answer looked for.
    client.write(frame(msg) + frame(Message{.Type = "no_such_request"}));
    return client.readUntil("unknown_type").find(wanted) != std::string::npos;
  };
  for (const char* login : {"anna", "boris"}) {
    EXPECT_TRUE(attempt("127.0.0.1", Message{.Type = "auth", .Login = login, .Password = "x"},
                        "register_ok"));
  }
  EXPECT_FALSE(attempt("127.0.0.1", Message{.Type = "auth", .Login = "vera", .Password = "x"},
                       "register_ok"));
  EXPECT_TRUE(attempt("127.0.0.2", Message{.Type = "auth", .Login = "vera", .Password = "x"},
                      "register_ok"));

  const Message forgot{.Type = "forgot_password", .Email = "a@example.org"};
  EXPECT_TRUE(attempt("127.0.0.1", forgot, "\"system\""));
  EXPECT_FALSE(attempt("127.0.0.1", forgot, "\"system\""));
  EXPECT_TRUE(attempt("127.0.0.2", forgot, "\"system\""));
}

TEST(RateTest, AUserOwnsAtMostTheCappedNumberOfRooms) {
  TestServer server{ServerConfig{.maxRoomsPerOwner = 2}};
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  for (const char* room : {"Первая", "Вторая"}) {
    anna.send(Message{.Type = "create_room", .Room = room});
    anna.skipTo("members");
  }
  anna.send(Message{.Type = "create_room", .Room = "Третья"});
  const Message refused = anna.next();
  EXPECT_EQ(refused.Code, "room_limit");
  anna.send(Message{.Type = "delete_room", .Room = "Первая"});
  anna.skipTo("room_deleted");
  anna.send(Message{.Type = "create_room", .Room = "Третья"});
  EXPECT_EQ(anna.next().Type, "system");
}

// The list of thousands of rooms, asked for over and over, is looked up off the network
// thread and stops at the user's rate: a member of a room is served meanwhile.
TEST(RateTest, HeavyRoomListsDoNotHoldUpOthers) {
  TestServer server{{}, RateLimits{}};
  ScriptedClient anna(server.address());
  anna.signUp("anna");
  anna.send(Message{.Type = "create_room", .Room = "Общая"});
  anna.skipTo("members");
  {
    const auto store = server.openStore();
    ASSERT_TRUE(store);
    const auto owner = store->userByLogin("anna");
    ASSERT_TRUE(owner);
    for (int i = 0; i < 2000; ++i) store->addRoom("комната " + std::to_string(i), owner->id, "");
  }
  RawTlsClient lister(portOf(server.address()));
  std::string attack = frame(Message{.Type = "auth", .Login = "vera", .Password = "x"});
  for (int i = 0; i < 50; ++i) attack += frame(Message{.Type = "list_rooms"});
  attack += frame(Message{.Type = "list_my_rooms"});
  const auto attackStart = std::chrono::steady_clock::now();
  lister.write(attack);

  anna.send(Message{.Type = "room_msg", .Room = "Общая", .Text = "я здесь"});
  EXPECT_EQ(anna.skipTo("room_msg").Text, "я здесь");
  const std::string answers = lister.readUntil("rate_limited");
  const double attackSeconds = secondsSince(attackStart);
  ASSERT_TRUE(contains(answers, "rate_limited"));
  std::size_t lists = 0;
  for (auto at = answers.find("\"type\":\"rooms\""); at != std::string::npos;
       at = answers.find("\"type\":\"rooms\"", at + 1)) {
    ++lists;
  }
  // The burst the default rate allows, and what came back to it while they were answered: one
  // list a second (a loaded machine answers slower, and the rate gives back more meanwhile).
  const RateLimits limits;
  EXPECT_GE(lists, static_cast<std::size_t>(limits.roomLists.burst));
  EXPECT_LE(static_cast<double>(lists),
            limits.roomLists.burst + limits.roomLists.perSecond * attackSeconds + 1)
      << "in " << attackSeconds << " s";
}

}  // namespace
}  // namespace plumo::server::testing
