/*
 * Tests the bounded message queue on its own, without a socket. The callback given to the
 * constructor counts how often the queue resumes a parked reader. The reader's side calls
 * hasRoomOrPark and then put, and the consumer's side calls take, takeWithin and claimClosure.
 * close ends the queue, but messages already in it can still be taken.
 */
#include "net/inbox.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace plumo::net {
namespace {

// A message that differs from the others only in MsgID, so the order of takes can be checked.
protocol::Message numbered(int n) {
  return protocol::Message{.MsgID = n};
}

TEST(Inbox, ParksAFullReaderAndResumesItOnTheTakeThatMakesRoom) {
  int resumed = 0;
  Inbox inbox([&] { ++resumed; });
  // Filling exactly to kCapacity: each check before a put still finds room.
  for (int i = 0; i < static_cast<int>(Inbox::kCapacity); ++i) {
    ASSERT_TRUE(inbox.hasRoomOrPark());
    inbox.put(numbered(i));
  }
  // The check that finds no room also parks the reader, yet does not resume it on its own.
  EXPECT_FALSE(inbox.hasRoomOrPark());
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(inbox.take()->MsgID, 0);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(inbox.take()->MsgID, 1);
  EXPECT_EQ(resumed, 1) << "only a parked reader is resumed";
}

TEST(Inbox, ClosingLetsTheRestBeTakenThenReportsTheEndForever) {
  Inbox inbox([] {});
  inbox.put(numbered(1));
  inbox.close();
  EXPECT_FALSE(inbox.claimClosure()) << "a message is still waiting";
  // After close the waiting message is still handed out first. Only then do take and takeWithin
  // return empty, without blocking.
  EXPECT_EQ(inbox.take()->MsgID, 1);
  EXPECT_FALSE(inbox.take());
  EXPECT_FALSE(inbox.takeWithin(std::chrono::milliseconds(1)));
  EXPECT_TRUE(inbox.claimClosure());
  EXPECT_FALSE(inbox.claimClosure());
}

TEST(Inbox, CloseWakesABlockedTaker) {
  Inbox inbox([] {});
  // Starts non-empty, so an empty result can only come from the woken take.
  std::optional<protocol::Message> got = numbered(7);
  std::thread taker([&] { got = inbox.take(); });
  // Gives the taker time to block before close, so the wake-up path is the one exercised.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  inbox.close();
  taker.join();
  EXPECT_FALSE(got);
}

TEST(Inbox, TakeWithinGivesUpWhenNothingComes) {
  Inbox inbox([] {});
  // An empty queue makes takeWithin return empty after its limit; a queued message is returned
  // within the same limit.
  EXPECT_FALSE(inbox.takeWithin(std::chrono::milliseconds(20)));
  inbox.put(numbered(3));
  EXPECT_EQ(inbox.takeWithin(std::chrono::milliseconds(20))->MsgID, 3);
}

}  // namespace
}  // namespace plumo::net
