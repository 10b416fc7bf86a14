/*
 * End-to-end checks of the line the client writes first to its log file on each start. runOnce
 * starts the client, waits for the menu, quits with "q" and reads plumo-client.log from the
 * session's temporary folder, or from TMPDIR when the test sets it. The parameterized test strips
 * the timestamp and compares the rest with the expected path and debug switch. The second test
 * runs twice in one folder and checks that the second run appends its own start line after the
 * first run's text.
 */
#include <gtest/gtest.h>

#include <regex>

#include "plumo_session.hpp"
#include "support/temp_dir.hpp"

namespace plumo::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);

// Runs the client until the menu shows, quits it, and gives the log file's content.
std::string runOnce(std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> env,
                    std::filesystem::path* logPath) {
  auto s = startPlumo(std::move(args), env);
  // When the client cannot be started, the result is empty and logPath is left unset.
  if (!s) return "";
  EXPECT_TRUE(s->waitForText("Выход", kStartTimeout)) << s->screenText();
  s->press("q");
  EXPECT_EQ(s->waitForExit(std::chrono::seconds(10)), 0);
  std::string tmp = s->tmpDir().string();
  // A TMPDIR passed in env replaces the session's folder, because the client then writes its log
  // there; the last such entry counts.
  for (const auto& [name, value] : env) {
    if (name == "TMPDIR") tmp = value;
  }
  *logPath = std::filesystem::path(tmp) / "plumo-client.log";
  return readFile(*logPath);
}

std::string startLine(const std::filesystem::path& logPath, bool debug) {
  return "=== запуск клиента, log=" + logPath.string() + ", debug=" + (debug ? "true" : "false") +
         " ===";
}

struct DebugCase {
  std::vector<std::string> args;
  std::optional<std::string> plumoDebug;
  bool want;
};

void PrintTo(const DebugCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
  *os << "PLUMO_DEBUG=" << (c.plumoDebug ? "\"" + *c.plumoDebug + "\"" : "(unset)");
}

class StartupLine : public ::testing::TestWithParam<DebugCase> {};

TEST_P(StartupLine, ReportsTheLogPathAndDebugSwitch) {
  const DebugCase& c = GetParam();
  std::vector<std::pair<std::string, std::string>> env;
  if (c.plumoDebug) env.emplace_back("PLUMO_DEBUG", *c.plumoDebug);
  std::filesystem::path logPath;
  std::string log = runOnce(c.args, env, &logPath);
  // Without a newline, find gives npos and the whole log is taken as the first line.
  std::string first = log.substr(0, log.find('\n'));
  // The prefix "YYYY/MM/DD HH:MM:SS " is 10 + 1 + 8 + 1 = 20 characters, which is why the expected
  // line is compared from offset 20.
  std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  // match_continuous anchors the stamp at the start of the line, not anywhere in it.
  ASSERT_TRUE(std::regex_search(first, stamp, std::regex_constants::match_continuous)) << log;
  EXPECT_EQ(first.substr(20), startLine(logPath, c.want));
}

// Either source turns debug on: -debug wins over PLUMO_DEBUG=0, and PLUMO_DEBUG=1 wins over
// -debug=false. The values "true", "01" and " 1" leave it off.
INSTANTIATE_TEST_SUITE_P(Cases, StartupLine,
                         ::testing::Values(DebugCase{{}, std::nullopt, false},
                                           DebugCase{{"-debug"}, "0", true},
                                           DebugCase{{"-debug=false"}, "1", true},
                                           DebugCase{{}, "true", false}, DebugCase{{}, "01", false},
                                           DebugCase{{}, " 1", false}));

TEST(StartupLog, SecondRunAppendsAfterTheFirst) {
  test_support::TempDir tmpDir("plumo-e2e-log");
  ASSERT_FALSE(tmpDir.path().empty());
  const std::string tmp = tmpDir.path().string();
  std::filesystem::path logPath;
  std::string first = runOnce({}, {{"TMPDIR", tmp}}, &logPath);
  ASSERT_FALSE(first.empty());
  // The first run's text ends with a newline, so the second run's text starts exactly at
  // first.size().
  ASSERT_EQ(first.back(), '\n');
  std::string both = runOnce({"-debug"}, {{"TMPDIR", tmp}}, &logPath);
  ASSERT_EQ(both.substr(0, first.size()), first);
  std::string second = both.substr(first.size());
  // The length is the line's length minus the 20-character stamp. With debug on from -debug, the
  // line must say debug=true.
  EXPECT_EQ(second.substr(20, second.find('\n') - 20), startLine(logPath, true)) << both;
}

}  // namespace
}  // namespace plumo::e2e
