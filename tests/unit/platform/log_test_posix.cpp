/*
 * Exercises the process-wide log: openLogFile appends to a file, logLine and logf write lines that
 * start with a local date and time, and closeLogFile stops writing to that file. When opening
 * fails, lines go to standard error unless it is a terminal. StderrRedirect swaps descriptor 2 for
 * the length of a block so this fallback can be captured. The last test checks that lines written
 * from many threads never mix.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "file_text.hpp"
#include "platform/log.hpp"
#include "support/temp_dir.hpp"

namespace plumo {
namespace {

using platform::testing::readFile;
using platform::testing::writeFile;
using test_support::TempDir;
// Matches the 20-character prefix "YYYY/MM/DD HH:MM:SS ": 10 for the date, a space, 8 for the time
// and a space. This is why the payload starts at offset 20 below.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

// The date and time prefix followed by text matching `rest`.
bool stamped(const std::string& text, const std::string& rest) {
  // regex_match must match the whole text, so `rest` has to cover everything after the stamp,
  // including any line feed.
  return std::regex_match(text, std::regex(kStamp + rest));
}

// Splits on '\n' and drops the separators. A final line feed adds no empty last element, so
// "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& content) {
  std::vector<std::string> out;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Points standard error at another descriptor for the life of the object.
class StderrRedirect {
 public:
  // dup keeps a copy of the original standard error, and dup2 makes descriptor 2 refer to `fd`.
  // The destructor puts the copy back and closes it. `fd` itself is not owned and is never closed
  // here.
  explicit StderrRedirect(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~StderrRedirect() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// The file already holds a line, so exactly three lines prove that reopening appends and does not
// truncate. The line logged after closeLogFile must not reach the file.
TEST(Log, LinesCarryLocalDateAndTimeAndAppendAcrossOpens) {
  TempDir dir;
  std::string path = dir.file("plumo-client.log");
  writeFile(path, "earlier run\n");

  ASSERT_TRUE(openLogFile(path));
  logLine("первая строка");
  closeLogFile();
  ASSERT_TRUE(openLogFile(path));
  logf("[client] n={} type={}", 7, "\"x\"");
  closeLogFile();
  logLine("after close: not in the file");

  std::vector<std::string> got = lines(readFile(path));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "earlier run");
  EXPECT_TRUE(stamped(got[1], "первая строка")) << got[1];
  EXPECT_TRUE(stamped(got[2], R"(\[client\] n=7 type="x")")) << got[2];

  // The stamp is the local time of writing.
  std::time_t now = std::time(nullptr);
  // Ten characters for "YYYY/MM/DD" plus the terminating null.
  char today[11];
  std::strftime(today, sizeof today, "%Y/%m/%d", std::localtime(&now));
  EXPECT_EQ(got[2].substr(0, 10), today);
}

TEST(Log, NewFileGetsMode0644) {
  TempDir dir;
  std::string path = dir.file("new.log");
  // Fixes the mask at 022 so the expected 0644 does not depend on the mask the tests run under.
  // The old mask is restored straight after the open.
  mode_t savedMask = ::umask(022);
  bool opened = openLogFile(path);
  ::umask(savedMask);
  ASSERT_TRUE(opened);
  closeLogFile();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A symlink at the log path must be refused rather than followed: its target stays empty and the
// line goes, stamped, to standard error instead.
TEST(Log, SymlinkIsRefusedAndLinesFallBackToStderr) {
  TempDir dir;
  std::string target = dir.file("victim");
  std::string link = dir.file("plumo-client.log");
  writeFile(target, "");
  std::filesystem::create_symlink(target, link);
  std::string captured = dir.file("stderr");
  int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  {
    StderrRedirect redirect(capture);
    EXPECT_FALSE(openLogFile(link));
    logLine("to stderr");
  }
  ::close(capture);
  EXPECT_EQ(readFile(target), "");
  EXPECT_TRUE(stamped(readFile(captured), "to stderr\n")) << readFile(captured);
}

// Standard error is the slave side of a pseudo-terminal. After the failed open, a logged line must
// not appear on the master side.
TEST(Log, FallbackDropsLinesWhenStderrIsATerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    StderrRedirect redirect(slave);
    EXPECT_FALSE(openLogFile("/nonexistent-folder/plumo-client.log"));
    logLine("would scribble over the screen");
  }
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[256];
  // The master is non-blocking, so when nothing was written this read returns -1 at once instead
  // of waiting.
  ssize_t n = ::read(master, buf, sizeof buf);
  EXPECT_LE(n, 0) << std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
  ::close(master);
}

// Eight threads each write 300 lines of 500 copies of their own letter. Any line mixed with
// another would have the wrong length or a second letter.
TEST(Log, ConcurrentWritersProduceWholeLines) {
  TempDir dir;
  std::string path = dir.file("plumo-client.log");
  ASSERT_TRUE(openLogFile(path));
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      std::string payload(500, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) logLine(payload);
    });
  }
  for (std::thread& w : writers) w.join();
  closeLogFile();

  std::vector<std::string> got = lines(readFile(path));
  ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kLines));
  const std::regex stamp(kStamp);
  for (const std::string& line : got) {
    ASSERT_EQ(line.size(), 20u + 500u) << line;
    ASSERT_TRUE(std::regex_match(line.substr(0, 20), stamp)) << line;
    // Every payload character must equal the first one, at offset 20.
    ASSERT_EQ(line.find_first_not_of(line[20], 20), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace plumo
