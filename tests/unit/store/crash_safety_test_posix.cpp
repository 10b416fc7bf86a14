/*
 * Checks that saving a profile never leaves a torn file. A forked child rewrites one profile with
 * two large versions in a loop, and the parent kills it with SIGKILL after a random delay. The
 * parent then compares the file with the two contents recorded before the loop. Through fork the
 * child shares the parent's ProfileStore and temporary folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "file_text.hpp"
#include "store/memory_credential_store.hpp"
#include "store/profile.hpp"
#include "support/temp_dir.hpp"

namespace plumo::store {
namespace {

// Each display name is 65536 bytes, so one save takes long enough for a kill to land in the middle
// of it.
LocalProfile bigProfile(char fill) {
  LocalProfile p;
  p.Login = "a";
  p.DisplayName = std::string(1 << 16, fill);
  return p;
}

// A writer that saves two versions of one profile over and over is killed at random moments;
// every time, the file must hold one of the two versions in full.
TEST(CrashSafety, KilledWriterLeavesTheOldOrTheNewFile) {
  test_support::TempDir temp{"plumo-store"};
  ProfileStore store(temp.path().string(), std::make_shared<MemoryCredentialStore>());
  const LocalProfile versions[] = {bigProfile('x'), bigProfile('y')};
  const auto path = *store.profilePath("a");
  std::string contents[2];
  // Both versions are saved once so their exact file contents are known; version 0 is saved last
  // and stays on disk.
  for (int i : {1, 0}) {
    ASSERT_EQ(store.saveProfile(versions[i]), std::nullopt);
    contents[i] = testing::readText(path);
  }

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delayMicros(0, 20000);
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; i ^= 1) {
        // The child exits with status 1 only when a save returns an error; otherwise it loops
        // until killed, so any normal exit fails the test below.
        if (store.saveProfile(versions[i])) ::_exit(1);
      }
    }
    ::usleep(static_cast<useconds_t>(delayMicros(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed to save";

    const std::string now = testing::readText(path);
    ASSERT_TRUE(now == contents[0] || now == contents[1])
        << "round " << round << ": " << now.size() << " bytes";
    EXPECT_EQ(store.loadProfile("a")->Login, "a");
  }
  EXPECT_EQ(store.ListProfiles(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace plumo::store
