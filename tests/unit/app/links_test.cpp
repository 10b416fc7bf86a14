/*
 * Tests that linkify wraps web addresses in text as terminal hyperlinks (OSC 8) while the visible
 * text stays as typed. Each case pairs an input with the expected output. An empty expectation
 * means the input must come back unchanged.
 */
#include "app/chat/links.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumo {
namespace {

std::string link(const std::string& target, const std::string& shown) {
  // The OSC 8 form: the link target between "ESC ]8;;" and the string terminator "ESC \", then the
  // shown text, then an empty link that closes it.
  return "\x1b]8;;" + target + "\x1b\\" + shown + "\x1b]8;;\x1b\\";
}

TEST(Links, AddressesBecomeHyperlinksAndTheTextStays) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"см. https://example.org/a?b=1#c",
       "см. " + link("https://example.org/a?b=1#c", "https://example.org/a?b=1#c")},
      {"HTTP://X.ORG and http://y.org/.", link("HTTP://X.ORG", "HTTP://X.ORG") + " and " +
                                              link("http://y.org/", "http://y.org/") + "."},
      {"(see http://w.org/wiki/A_(b)), ok",
       "(see " + link("http://w.org/wiki/A_(b)", "http://w.org/wiki/A_(b)") + "), ok"},
      {"«https://пример.рф/путь»", "«" +
                                       link("https://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%"
                                            "D1%84/%D0%BF%D1%83%D1%82%D1%8C",
                                            "https://пример.рф/путь") +
                                       "»"},
      {"<https://a.org/x>", "<" + link("https://a.org/x", "https://a.org/x") + ">"},
      {"https://a.org/{x}|y\\", link("https://a.org/%7Bx%7D%7Cy%5C", "https://a.org/{x}|y\\")},
      {"no link: https:// or ftp://a.org or xhttp://a.org", ""},
      {"mailto:x@y.org", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linkify(c.in), c.want.empty() ? c.in : c.want) << c.in;
  }
}

}  // namespace
}  // namespace plumo
