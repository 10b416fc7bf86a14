#include "tui/terminal_alerts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumo::tui {
namespace {

// Whatever a name or a text holds, the sequence carries only printable characters between
// its opening and its string terminator.
TEST(TerminalAlerts, ControlCharactersNeverReachTheSequences) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"Боб", "Боб"},
      {"a\x1b]2;pwned\x07z", "a]2;pwnedz"},  // ESC and BEL dropped: no sequence can start or end
      {"a\x1b\\b", "a\\b"},
      {"line\none\ttab\rcr", "line one tab cr"},
      {"del\x7f c1\xc2\x9b end", "del c1 end"},  // U+009B is CSI on its own
      {"bad\x9b byte", "bad byte"},              // a lone C1 byte in invalid UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(cleanAlertText(c.in), c.want) << c.in;
  EXPECT_EQ(cleanAlertText(std::string("nul\0x", 5)), "nulx");
}

TEST(TerminalAlerts, SequencesInBothNotificationFormsAndTheTitle) {
  EXPECT_EQ(bellSequence(), "\a");
  EXPECT_EQ(notificationSequence("Боб", "привет; как дела"),
            "\x1b]777;notify;Боб;привет; как дела\x1b\\"
            "\x1b]9;Боб: привет; как дела\x1b\\");
  // A ';' in the title would move the title's end into it.
  EXPECT_EQ(notificationSequence("a;b\x1b", "t\x07"),
            "\x1b]777;notify;a,b;t\x1b\\\x1b]9;a,b: t\x1b\\");
  EXPECT_EQ(windowTitleSequence("(2) plumo — Шахматы\x1b[31m"),
            "\x1b]2;(2) plumo — Шахматы[31m\x1b\\");
}

}  // namespace
}  // namespace plumo::tui
