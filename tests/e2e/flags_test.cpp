/*
 * Runs the program with flag arguments that end it before the chat starts, and checks four things:
 * the exit status, the text it leaves from the first screen row on, that it never switched to the
 * alternate screen, and that its TMPDIR stays empty, since any file there would have come from the
 * program.
 */
#include <gtest/gtest.h>

#include "harness.hpp"

namespace plumo::e2e {
namespace {

// The usage listing as the terminal shows it: the tab before each usage text moves to column 8.
const std::string kListing =
    "Usage of plumo:\n"
    "  -addr string\n"
    "        адрес сервера, например localhost:9000 (перекрывает PLUMO_SERVER)\n"
    "  -debug\n"
    "        включить подробные логи\n"
    "  -profile-dir string\n"
    "        папка для профиля и истории (по умолчанию ~/.quorbel)";

struct FlagCase {
  std::vector<std::string> args;
  int status;
  std::string shown;  // from the first row on
};

// Lets gtest show a case as its arguments, for example "--help -x ", instead of the raw bytes of
// the struct.
void PrintTo(const FlagCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class FlagExit : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagExit, PrintsAndExitsWithoutTouchingTheTerminalOrTheLog) {
  const FlagCase& c = GetParam();
  std::string error;
  auto s = Session::start({.program = PLUMO_BINARY, .args = c.args, .cols = 100}, &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->waitForExit(std::chrono::seconds(10)), c.status) << s->screenText();
  std::string text = s->screenText();
  // The trailing "\n\n" asks for a blank row right after the listing, because screenText joins
  // rows with newlines.
  EXPECT_EQ(text.substr(0, c.shown.size()), c.shown) << text;
  EXPECT_FALSE(s->altScreenEverEntered());
  EXPECT_TRUE(std::filesystem::is_empty(s->tmpDir())) << "no log file is created";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlagExit,
    ::testing::Values(
        FlagCase{{"-h"}, 0, kListing + "\n\n"}, FlagCase{{"--help", "-x"}, 0, kListing + "\n\n"},
        FlagCase{{"-x"}, 2, "flag provided but not defined: -x\n" + kListing + "\n\n"},
        FlagCase{{"-debug=maybe"},
                 2,
                 "invalid boolean value \"maybe\" for -debug: parse error\n" + kListing + "\n\n"},
        FlagCase{
            {"-profile-dir"}, 2, "flag needs an argument: -profile-dir\n" + kListing + "\n\n"}));

}  // namespace
}  // namespace plumo::e2e
