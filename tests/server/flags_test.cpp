/*
 * Tests parseServerFlags on command lines. It checks the accepted ways of writing flags and
 * values, the fields they set and the defaults. Bad lines must give exit2 with the usage text, and
 * -h gives exit0.
 */
#include "core/flags.hpp"

#include <gtest/gtest.h>

namespace plumo::server {
namespace {

// Only cert and key are set here; the other defaults checked below do not come from this value.
const ServerFlags kDefaults{.cert = "dev.pem", .key = "dev.key"};

TEST(ServerFlagsTest, ValuesInEveryFormGoFlagsAccept) {
  // Mixes one and two dashes with both the "=value" form and the separate-value form.
  const ParsedFlags parsed =
      parseServerFlags({"-addr", "[::1]:9100", "--data=/tmp/d", "-cert=c.pem", "--key", "k.pem",
                        "-ping", "5", "--max-conns-per-addr=3", "rest", "-ping", "7"},
                       kDefaults);
  ASSERT_EQ(parsed.action, FlagsAction::run) << parsed.output;
  EXPECT_EQ(parsed.values.addr, "[::1]:9100");
  EXPECT_EQ(parsed.values.data, "/tmp/d");
  EXPECT_EQ(parsed.values.cert, "c.pem");
  EXPECT_EQ(parsed.values.key, "k.pem");
  EXPECT_EQ(parsed.values.pingSeconds, 5);  // the first non-flag argument ends the flags
  EXPECT_EQ(parsed.values.maxConnsPerAddr, 3);

  // A "sqlite:" prefix in -db sets the data folder, overriding an earlier -data.
  EXPECT_EQ(
      parseServerFlags({"-data", "/tmp/d", "-db", "sqlite:/srv/plumo"}, kDefaults).values.data,
      "/srv/plumo");
  // A PostgreSQL URL or a keyword conninfo is kept unchanged in postgres, while data keeps its
  // default.
  for (const std::string conninfo : {"postgresql://plumo@db/chat", "host=/run/pg dbname=chat"}) {
    const ParsedFlags shared = parseServerFlags({"-db", conninfo}, kDefaults);
    EXPECT_EQ(shared.values.postgres, conninfo);
    EXPECT_EQ(shared.values.data, "data") << "the outbox stays in the data folder";
  }

  EXPECT_EQ(parseServerFlags({"-proxy-from", "10.0.0.5,::1"}, kDefaults).values.proxyFrom,
            (std::vector<std::string>{"10.0.0.5", "::1"}));

  const ParsedFlags none = parseServerFlags({}, kDefaults);
  EXPECT_EQ(none.values.addr, "127.0.0.1:9000");
  EXPECT_EQ(none.values.cert, "dev.pem");
  EXPECT_EQ(none.values.pingSeconds, 30);
  EXPECT_TRUE(none.values.proxyFrom.empty());
}

TEST(ServerFlagsTest, BadCommandLinesExitWithTwoAndTheUsage) {
  // The cases are a zero or non-numeric ping, a missing value, a negative limit, an unknown flag,
  // three dashes and an empty name. They also include an empty or unknown -db scheme and
  // -proxy-from values that are a hostname, end in a comma or are empty.
  const std::vector<std::string> bad[] = {{"-ping", "0"},
                                          {"-ping", "x"},
                                          {"-ping"},
                                          {"-max-conns", "-1"},
                                          {"-nope", "1"},
                                          {"---addr", "a"},
                                          {"-=x"},
                                          {"-db", "sqlite:"},
                                          {"-db", "mysql"},
                                          {"-proxy-from", "lb.example.org"},
                                          {"-proxy-from", "10.0.0.5,"},
                                          {"-proxy-from", ""}};
  for (const auto& args : bad) {
    const ParsedFlags parsed = parseServerFlags(args, kDefaults);
    EXPECT_EQ(parsed.action, FlagsAction::exit2) << args[0];
    EXPECT_NE(parsed.output.find("Usage of plumo-server"), std::string::npos);
  }
  EXPECT_EQ(parseServerFlags({"-h"}, kDefaults).action, FlagsAction::exit0);
}

}  // namespace
}  // namespace plumo::server
