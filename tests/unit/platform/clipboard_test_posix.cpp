/*
 * Checks which clipboard reader wins, using fake tools. Each test writes shell scripts into a
 * temporary folder that is the only PATH entry. It then reads through SystemClipboard with a time
 * and output-size limit, and compares the result. The tests show the order wl-paste, xclip, then
 * xsel and pbpaste, with powershell only as a last fallback. A tool that fails, gives empty
 * output, hangs past the limit or writes too much makes the reader ask the next tool; trailing
 * line breaks are trimmed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "file_text.hpp"
#include "platform/clipboard.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace plumo::platform {
namespace {

using namespace std::chrono_literals;
using test_support::TempDir;
using testing::readFile;
using testing::ScopedEnv;

// PATH holds only a temporary folder of fake clipboard tools (shell scripts).
class ClipboardTest : public ::testing::Test {
 protected:
  // Writes an executable script with the given body; the shebang line is prepended.
  void tool(const std::string& name, const std::string& body) {
    std::string path = bin_.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }

  // Default limits are 300 ms and 16 MiB (16 << 20 bytes).
  std::string read(CaptureLimits limits = {300ms, 16u << 20}) {
    return SystemClipboard(limits).read();
  }

  // Declared before path_, so the folder exists when PATH is set and is removed only after PATH
  // has been restored.
  TempDir bin_;
  ScopedEnv path_{"PATH", bin_.path().string()};
};

TEST_F(ClipboardTest, NothingOnPathGivesEmptyText) {
  EXPECT_EQ(read(), "");
}

TEST_F(ClipboardTest, FirstToolInOrderWinsWithItsArguments) {
  tool("pbpaste", "printf 'pbpaste'");
  tool("xsel", "printf 'xsel %s' \"$*\"");
  // Each tool prints its own name and arguments, so the result shows which tool ran and how it was
  // called.
  tool("xclip", "printf 'xclip %s' \"$*\"");
  tool("powershell", "printf 'powershell'");
  EXPECT_EQ(read(), "xclip -selection clipboard -o");
  tool("wl-paste", "printf 'wl-paste %s' \"$*\"");
  EXPECT_EQ(read(), "wl-paste --no-newline");
}

TEST_F(ClipboardTest, FailingOrEmptyToolsFallThrough) {
  // The failing tool's partial output is dropped, xclip's empty output falls through, and xsel
  // dies by a signal. pbpaste answers, and its trailing "\r\n\n" is trimmed while the inner CRLF
  // stays.
  tool("wl-paste", "printf 'partial'; exit 1");
  tool("xclip", "exit 0");
  tool("xsel", "kill -9 $$");
  tool("pbpaste", "printf 'line one\\r\\nline two\\r\\n\\n'");
  EXPECT_EQ(read(), "line one\r\nline two");
}

TEST_F(ClipboardTest, OnlyLineBreaksIsNotEmptyAndComesBackEmpty) {
  // Output of only a line break still counts as an answer, so xclip is never asked, and trimming
  // leaves "".
  tool("wl-paste", "printf '\\r\\n'");
  tool("xclip", "printf 'later'");
  EXPECT_EQ(read(), "");
}

TEST_F(ClipboardTest, NonExecutableFileIsNotATool) {
  tool("wl-paste", "printf 'not run'");
  ::chmod(bin_.file("wl-paste").c_str(), 0644);
  tool("xclip", "printf 'run'");
  EXPECT_EQ(read(), "run");
}

TEST_F(ClipboardTest, FallbackCommandRunsWhenNoToolAnswers) {
  tool("xclip", "exit 1");
  tool("powershell", "printf '%s\\r\\n' \"$*\"");
  EXPECT_EQ(read(), "-command Get-Clipboard");
  // A failing fallback gives empty text.
  tool("powershell", "printf 'x'; exit 1");
  EXPECT_EQ(read(), "");
}

TEST_F(ClipboardTest, HungToolIsKilledAndTheNextOneAsked) {
  std::string pidFile = bin_.file("pid");
  // exec replaces the shell with sleep under the same process ID, so the ID in the file is the
  // process that has to be killed.
  tool("wl-paste", "echo $$ > " + pidFile + "; exec /bin/sleep 30");
  tool("xclip", "printf 'after timeout'");
  EXPECT_EQ(read({200ms, 1024}), "after timeout");
  pid_t hung = std::stoi(readFile(pidFile));
  // kill with signal 0 only checks that the process exists; -1 means it is gone.
  EXPECT_EQ(::kill(hung, 0), -1) << "the hung tool still runs";
}

TEST_F(ClipboardTest, ToolThatLeavesAHelperHoldingItsOutputStillCounts) {
  // The background sleep inherits standard output and keeps the pipe open after the tool exits.
  tool("wl-paste", "/bin/sleep 3 & printf 'copied'");
  // The read ends when the tool exits, not when the pipe closes, so the helper holding the pipe
  // does not cause a time-out.
  EXPECT_EQ(read({1000ms, 1024}), "copied");
}

TEST_F(ClipboardTest, OutputOverTheLimitFallsThrough) {
  tool("wl-paste", "printf '0123456789'");
  tool("pbpaste", "printf '0123'");
  // Ten bytes exceed the 9-byte limit, so wl-paste is skipped and pbpaste's four bytes are
  // returned.
  EXPECT_EQ(read({2000ms, 9}), "0123");
}

}  // namespace
}  // namespace plumo::platform
