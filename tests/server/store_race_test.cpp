#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <string>
#include <thread>

#include "core/chat_store.hpp"
#include "test_server.hpp"

namespace plumo::server::testing {
namespace {

// Two connections to one store stand for two server processes sharing a database: when both
// add the same name at the same moment (spelt in two cases), the database lets one through.
TEST(StoreRaceTest, TheSameNameAddedAtOnceThroughTwoConnectionsIsAddedOnce) {
  TestServer server;
  const std::array stores{server.openStore(), server.openStore()};
  ASSERT_TRUE(stores[0] && stores[1]);
  const auto owner = [&] {
    stores[0]->addUser("owner", "", "", "hash");
    return stores[0]->userByLogin("owner");
  }();
  ASSERT_TRUE(owner);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const std::array<std::string, 2> names{"name" + std::to_string(round),
                                           "NAME" + std::to_string(round)};
    std::array<NewUserOutcome, 2> users{};
    std::array<std::optional<RoomId>, 2> rooms{};
    std::latch start(2);
    auto add = [&](int i) {
      start.arrive_and_wait();
      users[i] = stores[i]->addUser(names[i], "", "", "hash");
      rooms[i] = stores[i]->addRoom(names[i], owner->id, "");
    };
    std::thread other(add, 1);
    add(0);
    other.join();
    EXPECT_EQ((users[0] == NewUserOutcome::added) + (users[1] == NewUserOutcome::added), 1);
    EXPECT_EQ(rooms[0].has_value() + rooms[1].has_value(), 1);
  }
}

}  // namespace
}  // namespace plumo::server::testing
