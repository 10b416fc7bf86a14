/*
 * Checks the client connection against a local TLS peer: trust and name checks, message exchange
 * both ways, how the reader ends, back-pressure on a full inbox and write time-outs. Each test
 * makes a fresh log file and a fresh test CA through the fixture, starts a TlsPeer with a
 * certificate that CA issued, and dials it with that CA as the only root. The peer's blocking
 * calls run on the test thread, so each test writes or reads on the peer first and only then takes
 * from the connection. The log file is read back to check what the reader and Send wrote about
 * each step.
 */
#include "net/conn.hpp"

#include <gtest/gtest.h>

#include "net/support/log_capture.hpp"
#include "net/support/test_pki.hpp"
#include "net/support/tls_peer.hpp"
#include "protocol/encoder.hpp"

namespace plumo::net {
namespace {

using namespace std::chrono_literals;
using protocol::Message;
using support::PeerOptions;
using support::TestCa;
using support::TlsPeer;

// Upper bound for any single wait on the connection; waits that are expected to succeed return
// long before it.
constexpr auto kPatience = 5s;

class ConnTest : public ::testing::Test {
 protected:
  // A connection to a peer whose certificate the client trusts, with the handshake done.
  std::shared_ptr<Conn> connectTo(TlsPeer& peer) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; callers ASSERT on the returned pointer instead.
    Dialed dialed = dialTrusting(peer.address("localhost"), ca.certPem());
    EXPECT_TRUE(dialed.conn) << dialed.error.value_or("");
    EXPECT_TRUE(peer.accepted());
    return dialed.conn;
  }

  // Declared first, so the log file is open before anything in the test connects and writes to it.
  support::LogCapture log;
  TestCa ca;
};

TEST_F(ConnTest, ExchangesMessagesBothWays) {
  TlsPeer peer({.identity = ca.issue("DNS:localhost")});
  auto conn = connectTo(peer);
  ASSERT_TRUE(conn);
  EXPECT_TRUE(Alive(conn));

  // The first write holds two messages with nothing between them, and the second ends halfway
  // through a key name. The reader must therefore split back-to-back JSON values and join a value
  // that arrives in two TLS records.
  peer.write("{\"type\":\"ping\"}{\"type\":\"room_msg\",\"room\":\"r\",\"te");
  peer.write("xt\":\"привет\"}\n");
  EXPECT_EQ(conn->nextWithin(kPatience), Message{.Type = "ping"});
  EXPECT_EQ(conn->nextWithin(kPatience),
            (Message{.Type = "room_msg", .Room = "r", .Text = "привет"}));
  EXPECT_EQ(log.count("[readLoop] получено: type=\"room_msg\""), 1);

  const Message login{.Type = "login", .Login = "анна", .Password = "s3cret"};
  const Message join{.Type = "join_room", .Room = "<общий>"};
  // Send returns an error text, so an empty result means the message was handed over.
  EXPECT_FALSE(Send(conn, login));
  EXPECT_FALSE(Send(conn, join));
  // readLine strips the line feed, so one is added back; this also shows that each encoded message
  // ends in exactly one line feed.
  EXPECT_EQ(peer.readLine() + "\n", protocol::encode(login));
  EXPECT_EQ(peer.readLine() + "\n", protocol::encode(join));
  EXPECT_EQ(log.count("[Send] type=\"join_room\" room=\"<общий>\""), 1);
  EXPECT_EQ(log.count("s3cret"), 0) << "passwords are never logged";
}

TEST_F(ConnTest, AfterCloseNothingIsWrittenAndTheReaderEndsOnce) {
  TlsPeer peer({.identity = ca.issue("DNS:localhost")});
  auto conn = connectTo(peer);
  ASSERT_TRUE(conn);

  // Close and Send report no error after the connection is closed; the dropped message only shows
  // up in the log.
  EXPECT_FALSE(Close(conn));
  EXPECT_FALSE(Alive(conn));
  EXPECT_FALSE(Close(conn)) << "closing twice is no error";
  EXPECT_FALSE(Send(conn, Message{.Type = "pong"}));
  EXPECT_EQ(log.count("[Send] соединение закрыто, \"pong\" не отправлено"), 1);
  // readLine gives "" once SSL_read reports the end, so the peer received no bytes before the
  // close.
  EXPECT_EQ(peer.readLine(), "") << "the peer sees the end of the stream and nothing else";
  EXPECT_FALSE(conn->nextWithin(kPatience));
  EXPECT_EQ(log.count("[readLoop] ошибка"), 1);

  // An empty pointer is accepted by all three functions and reported the same way as a closed
  // connection.
  std::shared_ptr<Conn> none;
  EXPECT_FALSE(Send(none, Message{.Type = "pong"}));
  EXPECT_FALSE(Close(none));
  EXPECT_FALSE(Alive(none));
}

// One way for the reader to stop, with the log fragment that names its reason.
struct EndCase {
  const char* name;
  std::string lastWords;  // what the peer sends after a first message
  bool disconnect;
  std::string errorHas;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class ReaderEnd : public ConnTest, public ::testing::WithParamInterface<EndCase> {};

// Each case first delivers a complete message, so the end must be reported only after the message
// that came before it is taken.
TEST_P(ReaderEnd, EndsTheQueueOnceAfterWhatCameBefore) {
  TlsPeer peer({.identity = ca.issue("DNS:localhost")});
  auto conn = connectTo(peer);
  ASSERT_TRUE(conn);
  peer.write("{\"type\":\"first\"}" + GetParam().lastWords);
  if (GetParam().disconnect) peer.disconnect();

  EXPECT_EQ(conn->nextWithin(kPatience), Message{.Type = "first"});
  // Once the end is reached, next() returns at once instead of blocking, however often it is
  // called.
  EXPECT_FALSE(conn->next());
  EXPECT_FALSE(conn->next()) << "the end is reported again to a later taker";
  // claimClosure is true for exactly one caller, so only one place reacts to the end, while Alive
  // stays true until Close.
  EXPECT_TRUE(conn->claimClosure());
  EXPECT_FALSE(conn->claimClosure()) << "exactly one taker reports the end";
  EXPECT_TRUE(Alive(conn)) << "alive until the client closes it";
  EXPECT_FALSE(Close(conn));
  EXPECT_EQ(log.count("[readLoop] ошибка"), 1);
  EXPECT_EQ(log.count(GetParam().errorHas), 1);
}

// Cases: the peer closes TLS and TCP, a message carries msgId as a string, and a message is not
// valid JSON. The last two leave the socket open, so the reader stops on the decode error alone.
INSTANTIATE_TEST_SUITE_P(
    Conn, ReaderEnd,
    ::testing::Values(EndCase{"PeerCloses", "", true, "[readLoop] ошибка: "},
                      EndCase{"TextForAnInteger", "{\"msgId\":\"12\"}", false, "msgId"},
                      EndCase{"MalformedJson", "{\"type\":}", false, "неверный JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// The queue holds 64 messages; the rest wait in the socket instead of being dropped, and
// the I/O thread keeps writing meanwhile.
TEST_F(ConnTest, ASlowLoopLosesNothingAndCanStillSend) {
  // 70 messages are six more than the 64 the inbox holds. The reader parks once it is full, and
  // the remaining six stay unread in the socket.
  TlsPeer peer({.identity = ca.issue("DNS:localhost")});
  auto conn = connectTo(peer);
  ASSERT_TRUE(conn);
  std::string burst;
  for (int id = 1; id <= 70; ++id)
    burst += protocol::encode(Message{.Type = "room_msg", .MsgID = id});
  peer.write(burst);
  // Waits for the log line of the parked reader before sending, so the Send really runs while
  // reading is stopped.
  ASSERT_TRUE(log.waitFor("[readLoop] очередь заполнена, чтение приостановлено", kPatience));

  const Message typing{.Type = "typing", .Room = "r"};
  EXPECT_FALSE(Send(conn, typing));
  EXPECT_EQ(peer.readLine() + "\n", protocol::encode(typing));

  // All 70 arrive in order: each take makes room, and that resumes the parked reader.
  for (int id = 1; id <= 70; ++id) {
    auto msg = conn->nextWithin(kPatience);
    ASSERT_TRUE(msg) << "message " << id;
    EXPECT_EQ(msg->MsgID, id);
  }
  // A short wait is enough to show that nothing more arrives, since every expected message has
  // already been taken.
  EXPECT_FALSE(conn->nextWithin(50ms));
  EXPECT_EQ(log.count("[readLoop] получено"), 70);
  EXPECT_EQ(log.count("[readLoop] ошибка"), 0);
}

TEST_F(ConnTest, SendGivesUpOnAPeerThatStopsReading) {
  // A 4096-byte receive buffer on a peer that never reads fills quickly, so a 1 MiB message soon
  // blocks in the write.
  TlsPeer peer({.identity = ca.issue("DNS:localhost"), .receiveBuffer = 4096});
  auto conn = connectTo(peer);
  ASSERT_TRUE(conn);
  const Message big{.Type = "room_msg", .Text = std::string(1 << 20, 'x')};

  ErrorText error;
  auto started = std::chrono::steady_clock::now();
  // The start time is reset before each attempt, so `waited` measures only the last Send, the one
  // that failed. At most 200 MiB is tried before the test gives up.
  for (int i = 0; i < 200 && !error; ++i) {
    started = std::chrono::steady_clock::now();
    error = Send(conn, big);
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(error) << "the buffers never filled";
  // The failing Send must block for about Conn::kWriteLimit: no less than 100 ms under it, and
  // less than 10 s over it.
  EXPECT_GE(waited, Conn::kWriteLimit - 100ms);
  EXPECT_LT(waited, Conn::kWriteLimit + 10s);
  // A timed-out write ends the connection: Alive turns false, and the reader's queue reports the
  // end.
  EXPECT_FALSE(Alive(conn));
  EXPECT_FALSE(conn->nextWithin(kPatience)) << "the loop learns that the connection ended";
}

// One handshake the client must refuse, with the peer's certificate and TLS version, the host that
// is dialed and the expected part of the error.
struct RefusalCase {
  const char* name;
  std::string altNames;
  bool signedByTrustedCa;
  bool tls11Only;
  std::string host;  // as the user writes it
  std::string errorHas;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class Refused : public ConnTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refused, TheHandshakeFails) {
  const auto& c = GetParam();
  TestCa otherCa;
  TlsPeer peer({.identity = (c.signedByTrustedCa ? ca : otherCa).issue(c.altNames),
                .tls11Only = c.tls11Only});
  // Dialed with only `ca` trusted. In the AnotherCa case the certificate comes from otherCa, so
  // the chain cannot be built.
  Dialed dialed = dialTrusting(peer.address(c.host), ca.certPem());
  EXPECT_FALSE(dialed.conn);
  ASSERT_TRUE(dialed.error);
  EXPECT_NE(dialed.error->find(c.errorHas), std::string::npos) << *dialed.error;
}

INSTANTIATE_TEST_SUITE_P(Conn, Refused,
                         ::testing::Values(RefusalCase{"AnotherCa", "DNS:localhost", false, false,
                                                       "localhost",
                                                       "unable to get local issuer certificate"},
                                           RefusalCase{"AnotherName", "DNS:chat.example.org", true,
                                                       false, "localhost", "hostname mismatch"},
                                           RefusalCase{"NameButNoIpEntry", "DNS:localhost", true,
                                                       false, "127.0.0.1", "IP address mismatch"},
                                           RefusalCase{"OnlyTls11", "DNS:localhost", true, true,
                                                       "localhost", "protocol"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnTest, IpAddressesAreVerifiedAgainstTheCertificatesIpEntries) {
  for (std::string ip : {"127.0.0.1", "::1"}) {
    // The listener binds the address that is dialed, so ::1 gets an IPv6 listener, and each
    // certificate holds only an IP entry.
    TlsPeer peer({.identity = ca.issue("IP:" + ip), .listenAddress = ip});
    Dialed dialed = dialTrusting(peer.address(ip), ca.certPem());
    EXPECT_TRUE(dialed.conn) << ip << ": " << dialed.error.value_or("");
    EXPECT_TRUE(peer.accepted());
  }
}

TEST_F(ConnTest, AListenerThatNeverAnswersFailsAfterFiveSeconds) {
  // With answers false the kernel still completes the TCP connect through the listen backlog, but
  // no TLS reply ever comes, so the client's handshake time-out decides.
  TlsPeer peer({.identity = ca.issue("DNS:localhost"), .answers = false});
  const auto started = std::chrono::steady_clock::now();
  Dialed dialed = dialTrusting(peer.address("localhost"), ca.certPem());
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(dialed.conn);
  EXPECT_EQ(dialed.error, "Connection timed out");
  // The dial must wait at least about five seconds and end within 15.
  EXPECT_GE(waited, 5s - 100ms);
  EXPECT_LT(waited, 15s);
}

TEST_F(ConnTest, DialFailuresSayWhatWentWrong) {
  // The port is checked before any lookup. A NUL byte in the input is stripped before the address
  // is parsed and quoted in the message.
  EXPECT_EQ(Dial("localhost").error,
            "неверный адрес \"localhost\": адрес localhost: в адресе нет порта");
  EXPECT_EQ(Dial(std::string("local\0host", 10)).error,
            "неверный адрес \"localhost\": адрес localhost: в адресе нет порта")
      << "NUL characters are removed first";
  EXPECT_EQ(dialTrusting("localhost:9000", "not a certificate").error, "не удалось загрузить CA");
  // The .invalid top-level domain is reserved and never resolves. rfind(..., 0) == 0 is a prefix
  // test, because the resolver's own reason follows the fixed text.
  auto unresolved = Dial("nonexistent.invalid:9000").error.value_or("");
  EXPECT_EQ(unresolved.rfind("не удалось разрешить хост nonexistent.invalid: ", 0), 0u)
      << unresolved;
}

}  // namespace
}  // namespace plumo::net
