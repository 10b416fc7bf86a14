/*
 * Checks parseFlags against a table of argument lists that must lead to a run with given values, a
 * table that must fail with an exact message followed by the usage listing, and help requests that
 * print only the listing. It also checks resolveDebug, which combines the debug flag with an
 * environment value. Every expected output is compared byte for byte, so kListing must match the
 * listing exactly.
 */
#include "platform/flags.hpp"

#include <gtest/gtest.h>

namespace plumo::platform {
namespace {

// The exact listing parseFlags prints: alone for help, and after an error message and a line feed
// on failure.
const std::string kListing =
    "Usage of plumo:\n"
    "  -addr string\n"
    "    \tадрес сервера, например localhost:9000 (перекрывает PLUMO_SERVER)\n"
    "  -debug\n"
    "    \tвключить подробные логи\n"
    "  -profile-dir string\n"
    "    \tпапка для профиля и истории (по умолчанию ~/.quorbel)\n";

// The fields of `want` are given in the order profileDir, addr, debug; for example, {"/p", "h:1",
// false} expects profile folder "/p", address "h:1" and debug off.
struct RunCase {
  std::vector<std::string> args;
  FlagValues want;
};

// gtest prints a failing case through this, as its arguments joined by spaces.
void PrintTo(const RunCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class ParseFlagsRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(ParseFlagsRuns, Values) {
  const RunCase& c = GetParam();
  FlagsResult got = parseFlags(c.args);
  EXPECT_EQ(got.action, FlagsAction::run);
  EXPECT_EQ(got.output, "");
  EXPECT_EQ(got.values.profileDir, c.want.profileDir);
  EXPECT_EQ(got.values.addr, c.want.addr);
  EXPECT_EQ(got.values.debug, c.want.debug);
}

// Covers one and two dashes, a value given as the next argument or after '=', an '=' inside a
// value, the accepted spellings of true and false, the last repeat winning, and "-" or "--" ending
// parsing; "--" is consumed, so "-h" after it is never seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFlagsRuns,
    ::testing::Values(
        RunCase{{}, {}}, RunCase{{"-addr", "h:1", "--profile-dir=/p"}, {"/p", "h:1", false}},
        RunCase{{"--addr", "h:1", "-profile-dir", "a=b"}, {"a=b", "h:1", false}},
        RunCase{{"-profile-dir=x=y"}, {"x=y", "", false}},
        RunCase{{"-profile-dir="}, {"", "", false}},
        // A text flag takes the next argument whatever it looks like.
        RunCase{{"-addr", "-debug"}, {"", "-debug", false}}, RunCase{{"-debug"}, {"", "", true}},
        RunCase{{"--debug=true"}, {"", "", true}}, RunCase{{"-debug=1"}, {"", "", true}},
        RunCase{{"-debug=t"}, {"", "", true}}, RunCase{{"-debug=TRUE"}, {"", "", true}},
        RunCase{{"-debug=True"}, {"", "", true}},
        RunCase{{"-debug", "-debug=false"}, {"", "", false}},
        RunCase{{"-debug", "-debug=0"}, {"", "", false}},
        RunCase{{"-debug", "-debug=F"}, {"", "", false}},
        RunCase{{"-addr=a", "-addr=b"}, {"", "b", false}},
        // The first non-flag ends parsing; it and everything after are ignored.
        RunCase{{"-debug", "extra", "-undefined", "-addr"}, {"", "", true}},
        RunCase{{"-", "-debug"}, {"", "", false}}, RunCase{{"--", "-debug"}, {"", "", false}},
        RunCase{{"-addr", "a", "--", "-h"}, {"", "a", false}}));

struct FailCase {
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const FailCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class ParseFlagsFails : public ::testing::TestWithParam<FailCase> {};

// Failure output is the error message, one line feed, and then the full listing.
TEST_P(ParseFlagsFails, PrintsErrorThenListingAndExits2) {
  FlagsResult got = parseFlags(GetParam().args);
  EXPECT_EQ(got.action, FlagsAction::exit2);
  EXPECT_EQ(got.output, GetParam().message + "\n" + kListing);
}

// Flag names are case sensitive, so "-Debug" is undefined. An empty boolean value is also refused.
// A text flag with nothing after it fails, as does a name with three dashes or an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFlagsFails,
    ::testing::Values(FailCase{{"-x"}, "flag provided but not defined: -x"},
                      FailCase{{"--x=1", "-debug"}, "flag provided but not defined: -x"},
                      FailCase{{"-debug", "-Debug"}, "flag provided but not defined: -Debug"},
                      FailCase{{"-debug=x"}, "invalid boolean value \"x\" for -debug: parse error"},
                      FailCase{{"-debug=yes"},
                               "invalid boolean value \"yes\" for -debug: parse error"},
                      FailCase{{"-debug="}, "invalid boolean value \"\" for -debug: parse error"},
                      FailCase{{"-addr"}, "flag needs an argument: -addr"},
                      FailCase{{"-debug", "--profile-dir"}, "flag needs an argument: -profile-dir"},
                      FailCase{{"---addr"}, "bad flag syntax: ---addr"},
                      FailCase{{"-=x"}, "bad flag syntax: -=x"}));

// Help is accepted with one or two dashes and in its short or long form. Parsing stops at it, so
// the undefined "-x" after it is never reported, and "-help=no" still asks for help. The failure
// message prints args[0].
TEST(ParseFlags, HelpPrintsOnlyTheListingAndExits0) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"--h"}, {"-debug", "-h", "-x"}, {"-help=no"}}) {
    FlagsResult got = parseFlags(args);
    EXPECT_EQ(got.action, FlagsAction::exit0) << args[0];
    EXPECT_EQ(got.output, kListing) << args[0];
  }
}

// Arguments are handled left to right, so an undefined flag before "-h" fails before help is
// reached.
TEST(ParseFlags, ErrorBeforeHelpWins) {
  EXPECT_EQ(parseFlags({"-x", "-h"}).action, FlagsAction::exit2);
}

// Debug is on when the flag is set or when the environment value is exactly "1". "0" does not turn
// off a set flag, and "true", "01" and padded values count as off.
TEST(ResolveDebug, FlagOrEnvironmentExactlyOne) {
  struct Case {
    bool flag;
    const char* env;
    bool want;
  };
  for (const Case& c :
       {Case{true, nullptr, true}, Case{true, "0", true}, Case{false, "1", true},
        Case{false, nullptr, false}, Case{false, "", false}, Case{false, "true", false},
        Case{false, "01", false}, Case{false, " 1", false}, Case{false, "1 ", false}}) {
    EXPECT_EQ(resolveDebug(c.flag, c.env), c.want) << c.flag << " " << (c.env ? c.env : "(absent)");
  }
}

}  // namespace
}  // namespace plumo::platform
