/*
 * Checks where the POSIX path helpers look: TMPDIR, HOME and XDG_DATA_HOME are read through
 * ScopedEnv, which restores each variable after its case, and a default is used when a variable is
 * empty or unset.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "platform/paths.hpp"
#include "scoped_env.hpp"

namespace plumo::platform {
namespace {

using testing::ScopedEnv;
using Env = std::optional<std::string>;

// An empty TMPDIR is treated like an unset one, and both give "/tmp".
TEST(Paths, TempDirFromTmpdirOrTmp) {
  struct Case {
    Env tmpdir;
    std::string want;
  };
  for (const Case& c : {Case{"/var/x", "/var/x"}, Case{"", "/tmp"}, Case{std::nullopt, "/tmp"}}) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    EXPECT_EQ(tempDir(), c.want) << c.tmpdir.value_or("(unset)");
  }
}

// An empty or unset HOME falls back to the home folder in the account entry for the real user id.
TEST(Paths, HomeFromEnvironmentElseAccount) {
  {
    ScopedEnv home("HOME", "/home/elsewhere");
    EXPECT_EQ(homeDir(), "/home/elsewhere");
  }
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  for (Env value : {Env(""), Env(std::nullopt)}) {
    ScopedEnv home("HOME", value);
    EXPECT_EQ(homeDir(), std::string(account->pw_dir));
  }
}

// XDG_DATA_HOME is used only when it is absolute; otherwise the path is ".local/share" under HOME,
// which is fixed here to "/h".
TEST(Paths, DataHomeFromXdgWhenAbsoluteElseUnderHome) {
  ScopedEnv home("HOME", "/h");
  struct Case {
    Env xdg;
    std::string want;
  };
  for (const Case& c : {Case{"/data", "/data"}, Case{"relative/data", "/h/.local/share"},
                        Case{"", "/h/.local/share"}, Case{std::nullopt, "/h/.local/share"}}) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(dataHome(), c.want) << c.xdg.value_or("(unset)");
  }
}

// The test binary must be named platform_test for this to hold.
TEST(Paths, ExecutableDirHoldsThisTestBinary) {
  std::optional<std::string> dir = executableDir();
  ASSERT_TRUE(dir);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*dir) / "platform_test")) << *dir;
}

}  // namespace
}  // namespace plumo::platform
