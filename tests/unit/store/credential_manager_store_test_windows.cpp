/*
 * Exercises the Windows credential store through entries whose names begin with the test's own
 * prefix. A fixture clears a fixed set of login and room keys before and after each test. The
 * tests write, overwrite, read, remove and list secrets containing Cyrillic text, an emoji, and
 * characters that look like separators or wildcards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "store/credential_manager_store.hpp"

namespace plumo::store {
namespace {

// Entries under a name of the test's own, removed before and after.
class CredentialManagerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }

  void clear() {
    // Errors are ignored because some of these keys will not exist when clearing.
    for (const CredentialKey& key : keys_) (void)store_.remove(key);
  }

  CredentialManagerStore store_{"plumo-test:"};
  // The pairs алиса + a/b and алиса/a + b give the same text when joined with a slash, so the
  // store must keep them apart.
  std::vector<CredentialKey> keys_{{"алиса", ""},    {"алиса", "общий"}, {"алиса", "a/b"},
                                   {"алиса/a", "b"}, {"алиса", "50%*"},  {"боб", "общий"}};
};

TEST_F(CredentialManagerStoreTest, KeepsSecretsUntilRemoved) {
  EXPECT_EQ(store_.read({"алиса", ""}).secret, std::nullopt);
  // A missing entry still counts as answered; only the secret is empty.
  EXPECT_TRUE(store_.read({"алиса", ""}).answered);
  ASSERT_EQ(store_.write({"алиса", ""}, "пароль 🔑"), std::nullopt);
  ASSERT_EQ(store_.write({"алиса", "общий"}, "комната"), std::nullopt);
  EXPECT_EQ(store_.read({"алиса", ""}).secret, "пароль 🔑");
  EXPECT_EQ(store_.read({"алиса", "общий"}).secret, "комната");

  ASSERT_EQ(store_.write({"алиса", ""}, "новый"), std::nullopt);
  EXPECT_EQ(store_.read({"алиса", ""}).secret, "новый");
  EXPECT_EQ(store_.remove({"алиса", ""}), std::nullopt);
  EXPECT_EQ(store_.read({"алиса", ""}).secret, std::nullopt);
  EXPECT_EQ(store_.read({"алиса", "общий"}).secret, "комната");
  // Removing an entry that is already gone returns no error.
  EXPECT_EQ(store_.remove({"алиса", ""}), std::nullopt);  // already gone: no error
}

// Slashes, percent signs and asterisks in logins and rooms neither mix up entries nor act as
// wildcards in the listing.
TEST_F(CredentialManagerStoreTest, ListsTheRoomsOfOneLoginOnly) {
  for (const CredentialKey& key : keys_) {
    ASSERT_EQ(store_.write(key, key.login + "|" + key.room), std::nullopt);
  }
  EXPECT_EQ(store_.read({"алиса", "a/b"}).secret, "алиса|a/b");
  EXPECT_EQ(store_.read({"алиса/a", "b"}).secret, "алиса/a|b");

  auto rooms = store_.roomsOf("алиса");
  ASSERT_TRUE(rooms.has_value());
  std::sort(rooms->begin(), rooms->end());
  // Only алиса's own rooms come back, not those of алиса/a or боб. The entry with an empty room is
  // left out.
  EXPECT_EQ(*rooms, (std::vector<std::string>{"50%*", "a/b", "общий"}));
  EXPECT_EQ(store_.roomsOf("алиса/a"), (std::vector<std::string>{"b"}));
  // An unknown login gives an empty list rather than no value.
  EXPECT_EQ(store_.roomsOf("никто"), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace plumo::store
