/*
 * Feeds StreamDecoder JSON in chunks, whole, byte by byte or split at every cut, and collects each
 * Message that next() yields and the error() left at the end. The tests fix how values are framed,
 * how keys and value kinds are matched, how the stream stops for good at the first malformed or
 * wrongly typed value, and how strings are cleaned of controls. They also fix the limits on
 * message size and nesting depth. encode is used to check round trips.
 */
#include "protocol/stream_decoder.hpp"

#include <gtest/gtest.h>

#include "protocol/encoder.hpp"
#include "protocol/message_reader.hpp"

namespace plumo::protocol {
namespace {

// Every message decoded, plus the decoder's error after the last chunk.
struct Decoded {
  std::vector<Message> messages;
  std::optional<std::string> error;
};

// After each chunk, next() is drained until it returns nothing. Only then is the next chunk fed,
// so messages completed by a chunk come out before the following one arrives.
Decoded decodeChunks(const std::vector<std::string>& chunks) {
  StreamDecoder decoder;
  Decoded out;
  for (const auto& chunk : chunks) {
    decoder.feed(chunk);
    while (auto msg = decoder.next()) out.messages.push_back(std::move(*msg));
  }
  out.error = decoder.error();
  return out;
}

Decoded decode(const std::string& stream) {
  return decodeChunks({stream});
}

// The only message of `json`, which must decode without error.
Message decodeOne(const std::string& json) {
  Decoded d = decode(json);
  EXPECT_FALSE(d.error) << *d.error;
  EXPECT_EQ(d.messages.size(), 1u) << json;
  // Returns an empty Message when nothing was decoded, so the failed expectation above is reported
  // instead of a crash.
  return d.messages.empty() ? Message{} : d.messages.front();
}

// One-byte chunks put a split at every position, including inside multibyte UTF-8 characters,
// escapes and literals.
std::vector<std::string> bytewise(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

// Four top-level values, either back to back or separated by spaces, tabs and CR/LF. "null" at top
// level yields an empty Message, and the escaped surrogate pair decodes to one emoji.
const std::string kStream =
    "{\"type\":\"room_msg\",\"text\":\"Привет \\\"мир\\\" \\ud83d\\ude00\",\"msgId\":12}"
    "{\"type\":\"ping\"}\n\n  \t\r\n"
    "null"
    "{\"type\":\"members\",\"memberList\":[{\"login\":\"a\"},{\"login\":\"b\"}]}\r\n";

const std::vector<Message> kStreamMessages = {
    Message{.Type = "room_msg", .Text = "Привет \"мир\" 😀", .MsgID = 12},
    Message{.Type = "ping"},
    Message{},
    Message{.Type = "members", .MemberList = {Member{.Login = "a"}, Member{.Login = "b"}}},
};

// Besides the whole stream and one byte at a time, every split into two chunks must give the same
// four messages with no error.
TEST(StreamDecoder, ReadsValuesWhateverTheChunking) {
  EXPECT_EQ(decode(kStream).messages, kStreamMessages);
  EXPECT_EQ(decodeChunks(bytewise(kStream)).messages, kStreamMessages);
  for (std::size_t cut = 1; cut < kStream.size(); ++cut) {
    Decoded d = decodeChunks({kStream.substr(0, cut), kStream.substr(cut)});
    EXPECT_EQ(d.messages, kStreamMessages) << "cut at " << cut;
    EXPECT_FALSE(d.error);
  }
}

// A value comes out only once its closing brace arrives. The partial `{"type"` left after it stays
// buffered and is not an error.
TEST(StreamDecoder, GivesNothingUntilAValueIsComplete) {
  StreamDecoder decoder;
  decoder.feed("{\"type\":\"pi");
  EXPECT_FALSE(decoder.next());
  decoder.feed("ng\"}{\"type\"");
  EXPECT_EQ(decoder.next(), Message{.Type = "ping"});
  EXPECT_FALSE(decoder.next());
  EXPECT_FALSE(decoder.error());
}

// A negative MembersCount and a line separator inside nested text must survive encoding and
// decoding unchanged.
TEST(StreamDecoder, RoundTripsWhatTheEncoderWrites) {
  Message m{.Type = "history", .Room = "Комната <1> & \"2\"", .Text = "a\nb\tc", .HasMore = true};
  m.Messages = {Message{.From = "x", .Text = "line\u2028sep", .MsgID = 9}};
  m.RoomsInfo = {RoomInfo{.Name = "r", .MembersCount = -1, .IsModerator = true}};
  m.MemberList = {Member{.ID = "1", .Login = "l", .IsOwner = true}};
  EXPECT_EQ(decodeOne(encode(m)), m);
}

// Keys match regardless of letter case, and the long s in "meſſages" matches 's'. Values under
// unknown keys are skipped whole, even when they contain known key names.
TEST(StreamDecoder, MatchesKeysWithoutLetterCaseAndIgnoresUnknownOnes) {
  Message m = decodeOne(
      R"({"Type":"room_msg","ROOM":"r","MsgId":5,"meſſages":[{"TEXT":"t"}],)"
      R"("MEMBERLIST":[{"LOGIN":"a","IsOwner":true}],"roomsinfo":[{"NAME":"n","membersCOUNT":2}],)"
      R"("unknown":{"room":"no","messages":[1,{"a":[]}]},"other":[null,true,1.5,"x"]})");
  EXPECT_EQ(m, (Message{.Type = "room_msg",
                        .Room = "r",
                        .RoomsInfo = {RoomInfo{.Name = "n", .MembersCount = 2}},
                        .MemberList = {Member{.Login = "a", .IsOwner = true}},
                        .MsgID = 5,
                        .Messages = {Message{.Text = "t"}}}));
}

// Every form of JSON value, under keys the record does not have, read in any cut.
TEST(StreamDecoder, IgnoresAnyValidValueUnderAnUnknownKey) {
  // Numbers far beyond double range, such as 1e999, are accepted while skipped. Under a known
  // integer field the same value is refused (see BeyondDouble).
  const std::string json =
      R"({"type":"x","skip":[0,-1,1.5e+10,2E-3,-0.0,true,false,null,{},[],)"
      R"("\"\\\/\b\f\n\r\t\u00e9",{"a" : [ {"b":{}} ] }],"big":1e999,"tiny":-1e-999,)"
      R"("long":123456789012345678901234567890e400, "text":"after"})";
  const Message expected{.Type = "x", .Text = "after"};
  EXPECT_EQ(decodeOne(json), expected);
  Decoded d = decodeChunks(bytewise(json));
  EXPECT_FALSE(d.error);
  EXPECT_EQ(d.messages, std::vector<Message>{expected});
}

// A value that can no longer become JSON is refused at the byte that breaks it, without
// waiting for brackets that would never close.
TEST(StreamDecoder, RefusesMalformedInputAsSoonAsItCannotContinue) {
  // Each prefix becomes invalid at its last byte: a raw line feed inside a string, a token after a
  // value, a leading zero, a bad escape, a missing colon or value, a trailing comma, a mismatched
  // bracket, or a non-string key. Both the whole prefix and its bytes fed one at a time must fail
  // with nothing delivered.
  for (const std::string& prefix : {
           std::string("{\"type\":\"system\",\"text\":\"cut\n"),
           std::string(R"({"type":"system","text":"a"[)"),
           std::string(R"({"a":1 2)"),
           std::string(R"({"a":01)"),
           std::string(R"({"a":-x)"),
           std::string(R"({"a":1.e)"),
           std::string(R"({"a":tx)"),
           std::string(R"({"a":"\q)"),
           std::string(R"({"a":"\u12g)"),
           std::string(R"({"a"})"),
           std::string(R"({"a":})"),
           std::string(R"({"a":[1,])"),
           std::string(R"({"a":[}])"),
           std::string(R"({1)"),
       }) {
    for (const auto& chunks : {std::vector<std::string>{prefix}, bytewise(prefix)}) {
      Decoded d = decodeChunks(chunks);
      EXPECT_TRUE(d.error) << prefix;
      EXPECT_TRUE(d.messages.empty()) << prefix;
    }
  }
}

// null under any field leaves that field at its default. A null list element gives a default
// Member, and null at top level gives an empty Message.
TEST(StreamDecoder, NullLeavesFieldsEmpty) {
  EXPECT_EQ(decodeOne(R"({"type":"x","room":null,"msgId":null,"hasMore":null,"memberList":null})"),
            Message{.Type = "x"});
  EXPECT_EQ(decodeOne(R"({"memberList":[null,{"login":"a"}]})"),
            (Message{.MemberList = {Member{}, Member{.Login = "a"}}}));
  EXPECT_EQ(decodeOne("null"), Message{});
}

// A key repeated in another case still replaces the earlier value: "Room" overrides "room", and an
// empty memberList overrides the earlier one.
TEST(StreamDecoder, ALaterDuplicateKeyWins) {
  EXPECT_EQ(decodeOne(R"({"room":"a","Room":"b","memberList":[{}],"memberList":[]})"),
            Message{.Room = "b"});
}

// "-0" is read as integer zero, which is the default for limit.
TEST(StreamDecoder, AcceptsTheWholeInt64Range) {
  EXPECT_EQ(
      decodeOne(R"({"msgId":9223372036854775807,"beforeId":-9223372036854775808,"limit":-0})"),
      (Message{.MsgID = INT64_MAX, .BeforeID = INT64_MIN}));
}

struct FailCase {
  const char* name;
  std::string stream;
  friend void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
};

class Refused : public testing::TestWithParam<FailCase> {};

// Each of these ends the reading; the message before it is still delivered and nothing after.
TEST_P(Refused, EndsTheReading) {
  // The bad value sits between two good ones. Only the first is delivered, whether the stream
  // arrives whole or byte by byte.
  const std::string stream = "{\"type\":\"first\"} " + GetParam().stream + " {\"type\":\"after\"}";
  Decoded d = decode(stream);
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(d.messages[0].Type, "first");
  EXPECT_TRUE(d.error);
  EXPECT_EQ(decodeChunks(bytewise(stream)).messages.size(), 1u);
}

// Integer fields take only integer literals within int64; a fraction, an exponent or an
// out-of-range value fails. Text, boolean and list fields refuse other kinds, and so does a list
// of objects holding non-objects. A top-level value must be an object or null.
INSTANTIATE_TEST_SUITE_P(
    WrongKind, Refused,
    testing::Values(
        FailCase{"TextForInteger", R"({"msgId":"12"})"}, FailCase{"Fraction", R"({"msgId":1.5})"},
        FailCase{"Exponent", R"({"limit":1e3})"},
        FailCase{"AboveInt64", R"({"msgId":9223372036854775808})"},
        FailCase{"BelowInt64", R"({"msgId":-9223372036854775809})"},
        FailCase{"BeyondDouble", R"({"msgId":1e999})"}, FailCase{"NumberForText", R"({"type":5})"},
        FailCase{"TextForBool", R"({"hasMore":"true"})"},
        FailCase{"ObjectForList", R"({"memberList":{"login":"a"}})"},
        FailCase{"TextInList", R"({"roomsInfo":["r"]})"},
        FailCase{"ListForText", R"({"room":["r"]})"},
        FailCase{"NestedWrongKind", R"({"messages":[{"msgId":"1"}]})"},
        FailCase{"TopLevelList", R"([{"type":"x"}])"}, FailCase{"TopLevelText", R"("x")"},
        FailCase{"TopLevelNumber", "5"}, FailCase{"TopLevelTrue", "true"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Malformed, Refused,
    testing::Values(FailCase{"MissingColon", R"({"type" "x"})"},
                    FailCase{"TrailingComma", R"({"type":"x",})"},
                    FailCase{"SingleQuotes", "{'type':'x'}"},
                    FailCase{"BadLiteral", R"({"hasMore":tru})"}, FailCase{"ClosingFirst", "}"},
                    FailCase{"MismatchedBrackets", R"({"memberList":[}])"},
                    FailCase{"NotNull", "nul{}"}, FailCase{"StrayComma", ","},
                    FailCase{"RawControlInString", "{\"text\":\"a\x1b\"}"},
                    FailCase{"BadEscape", R"({"text":"\x"})"},
                    FailCase{"RawLineBreakInString", "{\"text\":\"cut\n{\"type\":\"ping\"}"},
                    FailCase{"TokenAfterValue", R"({"text":"a"[})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once failed, the decoder ignores all later input, even a valid message.
TEST(StreamDecoder, StaysFailedAfterAnError) {
  StreamDecoder decoder;
  decoder.feed("[]");
  EXPECT_FALSE(decoder.next());
  ASSERT_TRUE(decoder.error());
  decoder.feed("{\"type\":\"ping\"}");
  EXPECT_FALSE(decoder.next());
}

// Each invalid byte becomes U+FFFD, so the cut sequence "\xe2\x82" gives two. An escaped lone
// surrogate also becomes U+FFFD, while a valid escaped pair becomes the emoji.
TEST(StreamDecoder, ReadsBrokenUtf8AsReplacementCharacters) {
  Decoded d = decode(
      "{\"text\":\"a\xff\xc3z\"}{\"room\":\"\xe2\x82\"}"
      R"({"text":"\ud83d!\ude00\ud83d\ude00"})");
  ASSERT_FALSE(d.error) << *d.error;
  ASSERT_EQ(d.messages.size(), 3u);
  EXPECT_EQ(d.messages[0].Text, "a\uFFFD\uFFFDz");
  EXPECT_EQ(d.messages[1].Room, "\uFFFD\uFFFD");
  EXPECT_EQ(d.messages[2].Text, "\uFFFD!\uFFFD😀");
}

// asText is expected in Text, at top level and in a nested message; asOtherField is expected in
// Room and in a member's Display.
struct CleanCase {
  const char* name;
  std::string json;  // a JSON string value
  std::string asText;
  std::string asOtherField;
  friend void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
};

class Cleaned : public testing::TestWithParam<CleanCase> {};

TEST_P(Cleaned, NoControlReachesTheModel) {
  const auto& c = GetParam();
  Message m = decodeOne("{\"text\":" + c.json + ",\"room\":" + c.json +
                        ",\"memberList\":[{\"display\":" + c.json +
                        "}],\"messages\":[{\"text\":" + c.json + "}]}");
  EXPECT_EQ(m.Text, c.asText);
  EXPECT_EQ(m.Messages.at(0).Text, c.asText);
  EXPECT_EQ(m.Room, c.asOtherField);
  EXPECT_EQ(m.MemberList.at(0).Display, c.asOtherField);
}

// C0 controls, DEL and C1 controls become U+FFFD, and bidi controls are removed. In text, line
// feed and tab stay, and both "\r\n" and a lone "\r" become "\n". In other fields each line break
// or tab becomes one space, so "c\r\nd" gives "c d". Non-breaking space and U+2028 are kept.
INSTANTIATE_TEST_SUITE_P(
    StreamDecoder, Cleaned,
    testing::Values(
        CleanCase{"Escape", R"("\u001b[2J\u001b]0;x\u0007")", "\uFFFD[2J\uFFFD]0;x\uFFFD",
                  "\uFFFD[2J\uFFFD]0;x\uFFFD"},
        CleanCase{"NulAndDel", R"("a\u0000b\u007fc")", "a\uFFFDb\uFFFDc", "a\uFFFDb\uFFFDc"},
        CleanCase{"C1Controls", R"("\u0080\u009bm\u0085")", "\uFFFD\uFFFDm\uFFFD",
                  "\uFFFD\uFFFDm\uFFFD"},
        CleanCase{"LineBreaksAndTabs", R"("a\nb\tc\r\nd\re")", "a\nb\tc\nd\ne", "a b c d e"},
        CleanCase{"BidiControlsRemoved", R"("a\u202eb\u202ac\u2066d\u2069e\u202c")", "abcde",
                  "abcde"},
        CleanCase{"PrintableKept", R"("Привет — “мир” € \u00a0 \u2028 😀")",
                  "Привет — “мир” € \u00a0 \u2028 😀", "Привет — “мир” € \u00a0 \u2028 😀"}),
    [](const auto& info) { return std::string(info.param.name); });

// The cap is 21, the size of `fits`. The leading whitespace is not counted, so the value alone
// fits. One extra byte inside the string makes 22 bytes, which is refused.
TEST(StreamDecoder, RefusesAMessageLongerThanTheCap) {
  const std::string fits = R"({"text":"0123456789"})";  // 21 bytes
  for (std::size_t extra : {0, 1}) {
    StreamDecoder decoder(fits.size());
    decoder.feed(" \n" + fits.substr(0, 11) + std::string(extra, 'x') + fits.substr(11));
    EXPECT_EQ(decoder.next().has_value(), extra == 0);
    EXPECT_EQ(decoder.error().has_value(), extra == 1);
  }
}

TEST(StreamDecoder, RefusesBeyond16MiBBeforeTheValueEnds) {
  StreamDecoder decoder;
  // Nine bytes of prefix plus kMaxMessageBytes bytes of text, with no closing quote: the decoder
  // must fail while the value is still open.
  std::string unterminated = "{\"text\":\"" + std::string(StreamDecoder::kMaxMessageBytes, 'a');
  decoder.feed(unterminated);
  EXPECT_FALSE(decoder.next());
  EXPECT_TRUE(decoder.error());
}

// The limit may change between messages, as a server's does once its peer has logged in; a
// long message read under the higher one leaves no large buffer behind.
TEST(StreamDecoder, TheLimitChangesForLaterMessagesAndALongOneIsNotKeptInMemory) {
  // The limit is raised to the size of a 1 MiB message, read in two chunks. After it, the buffer
  // capacity must be at most 64 KiB.
  StreamDecoder decoder(64);
  const std::string longMessage = "{\"text\":\"" + std::string(std::size_t{1} << 20, 'a') + "\"}";
  decoder.setMaxMessageBytes(longMessage.size());
  decoder.feed(longMessage.substr(0, 1000));
  decoder.feed(longMessage.substr(1000) + "{\"type\":\"pong\"}");
  ASSERT_TRUE(decoder.next());
  EXPECT_EQ(decoder.next()->Type, "pong");
  EXPECT_LE(decoder.bufferCapacity(), std::size_t{64} << 10);

  // The lowered limit applies to the next message: 100 bytes of an unfinished value already exceed
  // 64.
  decoder.setMaxMessageBytes(64);
  decoder.feed(longMessage.substr(0, 100));
  EXPECT_FALSE(decoder.next());
  EXPECT_TRUE(decoder.error());
}

TEST(StreamDecoder, BoundsNesting) {
  // An object plus depth-1 arrays gives depth levels; for example, depth 3 gives {"x":[[]]}.
  auto nested = [](std::size_t depth) {
    return "{\"x\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  EXPECT_FALSE(decode(nested(StreamDecoder::kMaxNesting)).error);
  EXPECT_TRUE(decode(nested(StreamDecoder::kMaxNesting + 1)).error);

  // Nested messages as deep as allowed are built and freed without exhausting the stack.
  std::string deep;
  // Each "{\"messages\":[" opens two levels, an object and an array, so this reaches exactly
  // kMaxNesting (rounded down to even).
  const std::size_t levels = StreamDecoder::kMaxNesting / 2;
  for (std::size_t i = 0; i < levels; ++i) deep += "{\"messages\":[";
  for (std::size_t i = 0; i < levels; ++i) deep += "]}";
  Decoded d = decode(deep);
  EXPECT_FALSE(d.error);
  EXPECT_EQ(d.messages.size(), 1u);
}

}  // namespace
}  // namespace plumo::protocol
