#include <gtest/gtest.h>

#include <chrono>

#include "platform/child_process.hpp"

namespace plumo::platform {
namespace {

using namespace std::chrono_literals;

std::string cmd() {
  auto found = findOnPath("cmd");  // found through %PATHEXT%
  return found.value_or("");
}

TEST(WindowsChildProcess, FindsProgramsOnThePathOnly) {
  ASSERT_NE(cmd(), "");
  EXPECT_EQ(findOnPath("no-such-program-here"), std::nullopt);
  EXPECT_EQ(findOnPath("C:\\windows\\system32\\cmd.exe"), std::nullopt);  // a path, not a name
}

// A start under wine can take seconds: the limit here is generous, so that only the exit
// status decides.
constexpr CaptureLimits kPatient{.time = 30s};

TEST(WindowsChildProcess, GivesTheOutputOfASuccessfulRun) {
  EXPECT_EQ(runCapturingOutput(cmd(), {"/c", "echo two words"}, kPatient), "two words\r\n");
  EXPECT_EQ(runCapturingOutput(cmd(), {"/c", "exit 3"}, kPatient), std::nullopt);
  EXPECT_EQ(runCapturingOutput("C:\\no\\such.exe", {}), std::nullopt);
}

TEST(WindowsChildProcess, EndsARunPastItsLimits) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runCapturingOutput(cmd(), {"/c", "for /l %i in (1,0,2) do rem"}, {.time = 300ms}),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(runCapturingOutput(cmd(), {"/c", "for /l %i in (1,0,2) do echo xxxxxxxxxxxxxxxx"},
                               {.time = 10s, .outputBytes = 4096}),
            std::nullopt);
}

}  // namespace
}  // namespace plumo::platform
