/*
 * Checks that encode writes a Message as one compact JSON object followed by a line feed. The
 * "type" key is always present; other keys are written only when they hold a value, in a fixed
 * order, and nested rooms, members and messages follow the same rule. A second table fixes how
 * text is escaped. Each case is named by its `name`, which becomes part of the test name.
 */
#include "protocol/encoder.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace plumo::protocol {
namespace {

// `name` becomes the test name suffix through the lambda passed to INSTANTIATE_TEST_SUITE_P, so it
// must be a valid gtest identifier.
struct EncodeCase {
  const char* name;
  Message msg;
  std::string wire;
  friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

// Gives every field a non-default value so that every key is written, which pins the key order.
// The assignments are chained with the comma operator.
Message fullMessage() {
  Message m;
  m.Type = "t", m.ID = "i", m.Login = "l", m.DisplayName = "dn", m.Email = "e", m.From = "f";
  m.To = "to", m.Display = "d", m.Room = "r", m.Peer = "p", m.Password = "pw", m.Text = "x";
  m.Time = "2024-01-02T03:04:05Z", m.RoomsInfo = {RoomInfo{.Name = "n"}};
  m.MemberList = {Member{.Login = "a", .Display = "b"}}, m.Owner = "o", m.OldName = "on";
  m.NewName = "nn", m.NewPassword = "np", m.ClearPassword = true, m.MsgID = 1, m.BeforeID = 2;
  m.Limit = 3, m.HasMore = true, m.Messages = {Message{.Type = "room_msg"}}, m.Code = "c";
  return m;
}

class EncodeTable : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTable, WritesOneCompactObjectAndALineFeed) {
  EXPECT_EQ(encode(GetParam().msg), GetParam().wire);
}

// Empty strings, false, zero and empty lists are left out. A join without a password therefore has
// no "password" key, and clearPassword can appear with no newPassword. Int64 limits are written as
// full integers. A member always writes "login" and "display", and a room always writes "name",
// even when they are empty.
INSTANTIATE_TEST_SUITE_P(
    Encoder, EncodeTable,
    testing::Values(
        EncodeCase{"EmptyMessageKeepsType", Message{}, "{\"type\":\"\"}\n"},
        EncodeCase{"JoinWithoutPasswordHasNoPasswordKey",
                   Message{.Type = "join_room", .Room = "Лобби"},
                   "{\"type\":\"join_room\",\"room\":\"Лобби\"}\n"},
        EncodeCase{"ClearPasswordWithoutNewPassword",
                   Message{.Type = "edit_room", .Room = "r", .ClearPassword = true},
                   "{\"type\":\"edit_room\",\"room\":\"r\",\"clearPassword\":true}\n"},
        EncodeCase{"HistoryRequestNumbers",
                   Message{.Type = "history_request", .Room = "r", .BeforeID = 41, .Limit = 50},
                   "{\"type\":\"history_request\",\"room\":\"r\",\"beforeId\":41,\"limit\":50}\n"},
        EncodeCase{"Int64Extremes",
                   Message{.MsgID = std::numeric_limits<std::int64_t>::min(),
                           .BeforeID = std::numeric_limits<std::int64_t>::max()},
                   "{\"type\":\"\",\"msgId\":-9223372036854775808,"
                   "\"beforeId\":9223372036854775807}\n"},
        EncodeCase{"EveryFieldInTableOrder", fullMessage(),
                   "{\"type\":\"t\",\"id\":\"i\",\"login\":\"l\",\"displayName\":\"dn\","
                   "\"email\":\"e\",\"from\":\"f\",\"to\":\"to\",\"display\":\"d\",\"room\":\"r\","
                   "\"peer\":\"p\",\"password\":\"pw\",\"text\":\"x\","
                   "\"time\":\"2024-01-02T03:04:05Z\",\"roomsInfo\":[{\"name\":\"n\"}],"
                   "\"memberList\":[{\"login\":\"a\",\"display\":\"b\"}],\"owner\":\"o\","
                   "\"oldName\":\"on\",\"newName\":\"nn\",\"newPassword\":\"np\","
                   "\"clearPassword\":true,\"msgId\":1,\"beforeId\":2,\"limit\":3,"
                   "\"hasMore\":true,\"messages\":[{\"type\":\"room_msg\"}],\"code\":\"c\"}\n"},
        EncodeCase{"MemberKeys",
                   Message{.MemberList = {Member{}, Member{.ID = "7",
                                                           .Login = "l",
                                                           .Display = "d",
                                                           .IsOwner = true,
                                                           .IsModerator = true}}},
                   "{\"type\":\"\",\"memberList\":[{\"login\":\"\",\"display\":\"\"},"
                   "{\"id\":\"7\",\"login\":\"l\",\"display\":\"d\",\"isOwner\":true,"
                   "\"isModerator\":true}]}\n"},
        EncodeCase{"RoomInfoKeys",
                   Message{.RoomsInfo = {RoomInfo{}, RoomInfo{.Name = "n",
                                                              .Owner = "o",
                                                              .IsOwner = true,
                                                              .MembersCount = 3,
                                                              .Closed = true,
                                                              .Direct = true,
                                                              .HasPassword = true,
                                                              .Peer = "p",
                                                              .IsModerator = true}}},
                   "{\"type\":\"\",\"roomsInfo\":[{\"name\":\"\"},{\"name\":\"n\",\"owner\":\"o\","
                   "\"isOwner\":true,\"membersCount\":3,\"closed\":true,\"direct\":true,"
                   "\"hasPassword\":true,\"peer\":\"p\",\"isModerator\":true}]}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// `json` is the quoted string expected after "text":, including its quotes.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string json;  // the "text" value as written
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class EscapeTable : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, EscapesTextTheWireWay) {
  EXPECT_EQ(encode(Message{.Text = GetParam().text}),
            "{\"type\":\"\",\"text\":" + GetParam().json + "}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, EscapeTable,
    testing::Values(
        EscapeCase{"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        EscapeCase{"LineBreaksAndTab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        EscapeCase{"OtherControls", std::string("\x00\x01\x1b\x1f", 4),
                   R"("\u0000\u0001\u001b\u001f")"},
        EscapeCase{"HtmlCharacters", "<a href='x'>&</a>",
                   R"("\u003ca href='x'\u003e\u0026\u003c/a\u003e")"},
        EscapeCase{"LineAndParagraphSeparators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
        EscapeCase{"InvalidUtf8BecomesReplacement", "a\xff\xc3z", "\"a\uFFFD\uFFFDz\""},
        EscapeCase{"EverythingElseAsItIs", "Привет, мир 😀 /\x7f", "\"Привет, мир 😀 /\x7f\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plumo::protocol
