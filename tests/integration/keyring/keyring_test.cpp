/*
 * Integration tests of SecretServiceStore, run against a throwaway keyring daemon, against a bus
 * address that leads nowhere, and against a socket that never answers. Credentials are keyed by
 * login and room, and the profile's own password uses an empty room. ProfileStore and loadHistory,
 * built on the store, must keep passwords out of their JSON files and get them back from the
 * keyring. Without a service, reads give nothing with answered false, removals report no error,
 * and writes fail with kCredentialStoreUnavailable. A call the bus never answers ends after the
 * store's timeout and counts as no service.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "store/file_text.hpp"
#include "store/history.hpp"
#include "store/profile.hpp"
#include "store/secret_service_store.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

using testing::readText;

// Run by keyring.secret_service against a throwaway gnome-keyring-daemon.
TEST(SecretService, StoresReadsReplacesAndRemovesAProfilePassword) {
  SecretServiceStore store;
  const CredentialKey key{"алиса", ""};
  ASSERT_EQ(store.write(key, "пароль-1"), std::nullopt);
  EXPECT_EQ(store.read(key).secret, "пароль-1");
  ASSERT_EQ(store.write(key, "пароль-2"), std::nullopt);
  // A fresh store reads the replaced value, so the second write reached the keyring and did not
  // only change this object.
  EXPECT_EQ(SecretServiceStore().read(key).secret, "пароль-2");

  EXPECT_EQ(store.remove(key), std::nullopt);
  Lookup gone = store.read(key);
  EXPECT_EQ(gone.secret, std::nullopt);
  // answered true with no secret means the service replied that the entry is absent, unlike the
  // no-service case below.
  EXPECT_TRUE(gone.answered);
  // Removing an entry that is already gone is not an error.
  EXPECT_EQ(store.remove(key), std::nullopt);
}

TEST(SecretService, RoomPasswordsAreKeptPerLoginAndRoom) {
  SecretServiceStore store;
  ASSERT_EQ(store.write({"bob", ""}, "login-pw"), std::nullopt);
  ASSERT_EQ(store.write({"bob", "chess"}, "c1"), std::nullopt);
  ASSERT_EQ(store.write({"bob", "go"}, "g1"), std::nullopt);
  ASSERT_EQ(store.write({"carol", "chess"}, "c2"), std::nullopt);

  EXPECT_EQ(store.read({"bob", ""}).secret, "login-pw");
  EXPECT_EQ(store.read({"bob", "chess"}).secret, "c1");
  EXPECT_EQ(store.read({"carol", "chess"}).secret, "c2");
  // Only room entries are listed, not the profile entry under the empty room. Their order is not
  // fixed, hence the sort.
  auto rooms = store.roomsOf("bob");
  ASSERT_TRUE(rooms);
  std::sort(rooms->begin(), rooms->end());
  EXPECT_EQ(*rooms, (std::vector<std::string>{"chess", "go"}));

  ASSERT_EQ(store.remove({"bob", "chess"}), std::nullopt);
  EXPECT_EQ(store.roomsOf("bob"), std::vector<std::string>{"go"});
  EXPECT_EQ(store.read({"bob", ""}).secret, "login-pw");
  EXPECT_EQ(store.read({"carol", "chess"}).secret, "c2");
}

TEST(SecretService, ProfilesAndHistoryKeepPasswordsInTheKeyringOnly) {
  test_support::TempDir temp{"plumo-store"};
  ProfileStore profiles(temp.path().string(), std::make_shared<SecretServiceStore>());
  LocalProfile p;
  // The files are named in lower case, and lookups with "dave" and "DAVE" find what was saved as
  // "Dave".
  p.Login = "Dave";
  p.PasswordPlain = "секрет-профиля";
  ASSERT_EQ(profiles.saveProfile(p), std::nullopt);
  History history = loadHistory(profiles, "Dave");
  history.RememberRoom("Chess", "секрет-комнаты", false);

  // Both passwords must live only in the keyring, not in the JSON written to disk.
  EXPECT_EQ(readText(temp.path() / "profile_dave.json").find("секрет"), std::string::npos);
  EXPECT_EQ(readText(temp.path() / "history_dave.json").find("секрет"), std::string::npos);

  ProfileStore reopened(temp.path().string(), std::make_shared<SecretServiceStore>());
  EXPECT_EQ(reopened.loadProfile("dave")->PasswordPlain, "секрет-профиля");
  EXPECT_EQ(loadHistory(reopened, "DAVE").RoomPassword("chess"), "секрет-комнаты");

  // Removing the profiles also clears the login's keyring entries, both the profile password and
  // the room passwords.
  reopened.removeProfiles();
  SecretServiceStore keyring;
  EXPECT_EQ(keyring.read({"dave", ""}).secret, std::nullopt);
  EXPECT_EQ(keyring.roomsOf("dave"), std::vector<std::string>{});
}

// Run by keyring.no_service with a session bus address that leads nowhere.
TEST(NoSecretService, ReadsNothingRemovesNothingAndRefusesToStore) {
  SecretServiceStore store;
  Lookup lookup = store.read({"bob", ""});
  EXPECT_EQ(lookup.secret, std::nullopt);
  EXPECT_FALSE(lookup.answered);
  // nullopt here means the service could not be asked, unlike the empty list from a keyring that
  // has no rooms.
  EXPECT_EQ(store.roomsOf("bob"), std::nullopt);
  EXPECT_EQ(store.remove({"bob", "chess"}), std::nullopt);
  auto err = store.write({"bob", ""}, "pw");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text, kCredentialStoreUnavailable);

  test_support::TempDir temp{"plumo-store"};
  ProfileStore profiles(temp.path().string(), std::make_shared<SecretServiceStore>());
  LocalProfile p;
  p.Login = "bob";
  p.PasswordPlain = "pw";
  auto saveErr = profiles.saveProfile(p);
  ASSERT_TRUE(saveErr);
  EXPECT_EQ(saveErr->text, kCredentialStoreUnavailable);
  // The save reports the error, yet the profile still loads, with an empty password.
  EXPECT_EQ(profiles.loadProfile("bob")->PasswordPlain, "");
}

// A bus that accepts the connection and then never answers, like a service stuck on a prompt.
class SilentBus {
 public:
  // listen() queues connections without accept(), so a client connects but nothing ever reads or
  // replies. The copy leaves room for the terminating zero already in the zeroed address.
  explicit SilentBus(const std::filesystem::path& socketPath) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.string().copy(addr.sun_path, sizeof addr.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
  }
  ~SilentBus() { ::close(fd_); }

 private:
  int fd_;
};

TEST(SilentSecretService, UnansweredCallsAreCancelledAndTheStoreCountsAsUnavailable) {
  test_support::TempDir temp{"plumo-store"};
  SilentBus bus(temp.path() / "bus");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (temp.path() / "bus").string()).c_str(), 1);

  // A 300 ms limit per call keeps each unanswered call short.
  SecretServiceStore store(std::chrono::milliseconds(300));
  auto err = store.write({"bob", ""}, "pw");
  ASSERT_TRUE(err);
  // A timed-out write gives its own text about the missing answer, rather than
  // kCredentialStoreUnavailable.
  EXPECT_NE(err->text.find("не ответило"), std::string::npos) << err->text;
  // After a timeout, read, remove and roomsOf behave as they do with no service at all.
  EXPECT_FALSE(store.read({"bob", ""}).answered);
  EXPECT_EQ(store.remove({"bob", ""}), std::nullopt);
  EXPECT_EQ(store.roomsOf("bob"), std::nullopt);
}

}  // namespace
}  // namespace plumo::store
