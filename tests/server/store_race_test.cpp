#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core/chat_store.hpp"
#include "core/storage.hpp"
#include "support/scratch_database.hpp"
#include "support/temp_dir.hpp"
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

// Processes started together on an empty database each create or check the tables: none of
// them may fail because another is doing the same.
TEST(StoreRaceTest, StoresOpenedTogetherOnAnEmptyDatabaseAllOpen) {
  const test_support::TempDir folder("plumo-store");
  const char* cluster = std::getenv("PLUMO_TEST_POSTGRES");
  const test_support::ScratchDatabase database(cluster != nullptr ? cluster : "");
  const StorageChoice choice{.dataDir = folder.path().string(), .postgres = database.conninfo()};
  constexpr int kStores = 4;
  std::array<std::string, kStores> errors;
  std::array<bool, kStores> opened{};
  std::latch start(kStores);
  std::vector<std::thread> threads;
  for (int i = 0; i < kStores; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      opened[i] = openChatStore(choice, errors[i]) != nullptr;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kStores; ++i) EXPECT_TRUE(opened[i]) << errors[i];
}

}  // namespace
}  // namespace plumo::server::testing
