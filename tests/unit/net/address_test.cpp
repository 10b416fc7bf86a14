/*
 * Tests splitHostPort, which returns either a HostPort or an error text, and pickDialAddress,
 * which picks one of the resolved addresses to dial.
 */
#include "net/address.hpp"

#include <gtest/gtest.h>

namespace plumo::net {
namespace {

struct SplitCase {
  std::string addr;
  std::string host;  // or the error text when `port` is empty and `error` is set
  std::string port;
  bool error = false;
  // Only the address is printed, so failures name the case by its input.
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.addr; }
};

class SplitHostPort : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitHostPort, SplitsOrSaysWhy) {
  const auto& c = GetParam();
  auto result = splitHostPort(c.addr);
  if (c.error) {
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), c.host);
  } else {
    // On a wrong error the message is printed.
    ASSERT_TRUE(std::holds_alternative<HostPort>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<HostPort>(result).host, c.host);
    EXPECT_EQ(std::get<HostPort>(result).port, c.port);
  }
}

// IPv6 hosts must be bracketed, with the brackets stripped and a zone kept; a named port, an empty
// host or an empty port pass. Every error text starts with "адрес", the input and a colon.
INSTANTIATE_TEST_SUITE_P(
    Address, SplitHostPort,
    testing::Values(
        SplitCase{"localhost:9000", "localhost", "9000"},
        SplitCase{"127.0.0.1:9000", "127.0.0.1", "9000"}, SplitCase{"[::1]:9000", "::1", "9000"},
        SplitCase{"[fe80::1%eth0]:443", "fe80::1%eth0", "443"},
        SplitCase{"чат.пример.рф:https", "чат.пример.рф", "https"}, SplitCase{":9000", "", "9000"},
        SplitCase{"host:", "host", ""},
        SplitCase{"localhost", "адрес localhost: в адресе нет порта", "", true},
        SplitCase{"", "адрес : в адресе нет порта", "", true},
        SplitCase{"::1:9000", "адрес ::1:9000: в адресе слишком много двоеточий", "", true},
        SplitCase{"[::1]", "адрес [::1]: в адресе нет порта", "", true},
        SplitCase{"[::1]x:9", "адрес [::1]x:9: в адресе нет порта", "", true},
        SplitCase{"[::1]:9:9", "адрес [::1]:9:9: в адресе слишком много двоеточий", "", true},
        SplitCase{"[::1:9000", "адрес [::1:9000: в адресе нет ']'", "", true},
        SplitCase{"a[b:9", "адрес a[b:9: лишняя '[' в адресе", "", true},
        SplitCase{"a]b:9", "адрес a]b:9: лишняя ']' в адресе", "", true}));

// The first IPv4 address wins even after IPv6 ones; an IPv4-mapped address counts as IPv4 and
// comes out in dotted form; with no IPv4 the first address is taken.
TEST(PickDialAddress, PrefersTheFirstIPv4Address) {
  using asio::ip::make_address;
  struct Case {
    std::vector<std::string> resolved;
    std::string picked;
  };
  for (const Case& c :
       {Case{{"::1", "127.0.0.1", "10.0.0.1"}, "127.0.0.1"},
        Case{{"2001:db8::1", "::ffff:192.0.2.7", "192.0.2.8"}, "192.0.2.7"},
        Case{{"2001:db8::1", "2001:db8::2"}, "2001:db8::1"}, Case{{"192.0.2.1"}, "192.0.2.1"}}) {
    std::vector<asio::ip::address> addresses;
    for (const auto& text : c.resolved) addresses.push_back(make_address(text));
    EXPECT_EQ(pickDialAddress(addresses).to_string(), c.picked);
  }
}

}  // namespace
}  // namespace plumo::net
