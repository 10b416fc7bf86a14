/*
 * Checks Session against the E2E_HELPER_PROGRAM and /bin/sh. It covers reading text, colours and
 * cell columns, keys as terminal bytes, byte counts, the modes left after a normal exit and after
 * one that kept raw mode, and the controlled environment. It also covers exit statuses for a
 * normal exit, a kill and a program that cannot be run, and timeouts.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

namespace plumo::e2e {
namespace {

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void; callers then
// ASSERT on the result.
std::unique_ptr<Session> startHelper(std::vector<std::string> args = {}) {
  std::string error;
  auto session =
      Session::start({.program = E2E_HELPER_PROGRAM, .args = args, .rows = 10, .cols = 40}, &error);
  EXPECT_TRUE(session) << error;
  return session;
}

// Both ECHO and ICANON must be on; missing modes count as false.
bool echoAndCanonical(const Session& s) {
  std::optional<termios> modes = s.terminalModes();
  return modes && (modes->c_lflag & ECHO) && (modes->c_lflag & ICANON);
}

TEST(Harness, ReadsTextColoursAndAttributesOfTheAltScreen) {
  auto s = startHelper();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("ширина")) << s->screenText();
  EXPECT_TRUE(s->altScreen());
  // The helper's window is 40 columns wide, so "PINK plain" is followed by 30 blanks.
  EXPECT_EQ(s->row(0), "PINK plain" + std::string(30, ' '));

  Cell pink = s->cell(0, 0);
  EXPECT_EQ(pink.text, "P");
  EXPECT_EQ(pink.fg, 205);
  EXPECT_EQ(pink.bg, std::nullopt);
  EXPECT_TRUE(pink.bold);
  EXPECT_FALSE(pink.italic);

  Cell plain = s->cell(0, 5);
  EXPECT_EQ(plain.text, "p");
  EXPECT_EQ(plain.fg, std::nullopt);
  EXPECT_FALSE(plain.bold);

  std::optional<Position> green = s->find("GREEN");
  ASSERT_TRUE(green);
  EXPECT_EQ(green->row, 1);
  Cell g = s->cell(green->row, green->col);
  EXPECT_EQ(g.bg, 22);
  EXPECT_TRUE(g.italic);
  std::optional<Position> red = s->find("red");
  ASSERT_TRUE(red);
  EXPECT_EQ(s->cell(red->row, red->col).fg, 1);

  // Columns count cells: Cyrillic letters take one, CJK ideographs two.
  std::optional<Position> bang = s->find("!");
  ASSERT_TRUE(bang);
  EXPECT_EQ(bang->row, 2);
  // "ширина" takes six cells and the space one, "世" and "界" two each from column 7, so "!" lands
  // at 7 + 4 = 11.
  EXPECT_EQ(bang->col, 11);
  EXPECT_EQ(s->row(2).substr(0, std::string("ширина 世界!").size()), "ширина 世界!");
}

TEST(Harness, KeysReachTheProgramAsATerminalSendsThem) {
  auto s = startHelper();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("PINK"));
  struct Case {
    std::string key;
    std::string shown;
  };
  for (const Case& c :
       {Case{"up", "key: 1b 5b 41"}, Case{"enter", "key: 0d"}, Case{"esc", "key: 1b"},
        Case{"shift+tab", "key: 1b 5b 5a"}, Case{"ctrl+c", "key: 03"}, Case{"alt+x", "key: 1b 78"},
        Case{"pgdown", "key: 1b 5b 36 7e"}, Case{"space", "key: 20"}, Case{"й", "key: d0 b9"}}) {
    ASSERT_TRUE(s->press(c.key)) << c.key;
    EXPECT_TRUE(s->waitForText(c.shown)) << c.key << "\n" << s->screenText();
  }
  // An unknown name and a two-character string are both refused.
  EXPECT_FALSE(s->press("nokey"));
  EXPECT_FALSE(s->press("ab"));
}

TEST(Harness, CountsTheBytesTheProgramWrites) {
  auto s = startHelper();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("ширина"));
  // The helper writes nothing while left alone, so a "b" accounts for exactly the 100 bytes
  // counted after it.
  EXPECT_EQ(s->idle(std::chrono::milliseconds(300)), 0u);
  size_t before = s->bytesWritten();
  s->type("b");
  ASSERT_TRUE(s->waitFor([&] { return s->bytesWritten() >= before + 100; }));
  EXPECT_EQ(s->idle(std::chrono::milliseconds(200)), 0u);
  EXPECT_EQ(s->bytesWritten() - before, 100u);
  EXPECT_EQ(s->output().substr(before), std::string(100, '#'));
}

TEST(Harness, ExitLeavesTheAltScreenAndRestoresTheTerminalModes) {
  auto s = startHelper();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("PINK"));
  EXPECT_FALSE(echoAndCanonical(*s)) << "the program runs in raw mode";
  s->type("q");
  EXPECT_EQ(s->waitForExit(), 7);
  EXPECT_FALSE(s->altScreen());
  EXPECT_TRUE(s->altScreenEverEntered());
  EXPECT_NE(s->find("bye"), std::nullopt) << s->screenText();
  EXPECT_EQ(s->find("PINK"), std::nullopt) << s->screenText();
  EXPECT_TRUE(echoAndCanonical(*s));
}

TEST(Harness, SeesModesAProgramFailedToRestore) {
  auto s = startHelper({"leave-raw"});
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->waitForText("PINK"));
  s->type("q");
  EXPECT_EQ(s->waitForExit(), 7);
  EXPECT_FALSE(echoAndCanonical(*s));
}

TEST(Harness, ControlsTheEnvironmentAndReportsExitStatus) {
  auto s = Session::start({.program = "/bin/sh",
                           .args = {"-c",
                                    "printf '%s|%s|%s|%s|%s\\n' \"$TERM\" \"$TMPDIR\" \"$HOME\" "
                                    "\"$(pwd)\" \"$EXTRA\"; stty size; exit 3"},
                           .rows = 12,
                           .cols = 200,
                           .env = {{"EXTRA", "x"}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->waitForExit(), 3);
  std::string home = s->homeDir().string();
  EXPECT_EQ(s->screenText().substr(0, s->screenText().find('\n')),
            "xterm-256color|" + s->tmpDir().string() + "|" + home + "|" + home + "|x");
  EXPECT_NE(s->find("12 200"), std::nullopt) << s->screenText();
  // The folder outlives the program because TempDir removes it only when the Session goes away.
  EXPECT_TRUE(std::filesystem::is_directory(s->tmpDir()));

  auto killed = Session::start({.program = "/bin/sh", .args = {"-c", "kill -9 $$"}});
  ASSERT_TRUE(killed);
  // The shell kills itself with signal 9, so the status is 128 + 9.
  EXPECT_EQ(killed->waitForExit(), 128 + 9);

  auto missing = Session::start({.program = "/nonexistent/program"});
  ASSERT_TRUE(missing);
  // execve fails, so the child exits with 127.
  EXPECT_EQ(missing->waitForExit(), 127);
}

TEST(Harness, TimesOutOnAConditionThatNeverHolds) {
  auto s = startHelper();
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->waitForText("never shown", std::chrono::milliseconds(200)));
  // A program still running after the timeout gives nullopt; the destructor then kills it.
  EXPECT_EQ(s->waitForExit(std::chrono::milliseconds(100)), std::nullopt);
}

}  // namespace
}  // namespace plumo::e2e
