// A peer that plays the server and sends what no server should: malformed JSON, a value of
// the wrong kind, a message over the client's size limit. Each time the client must take the
// connection as lost, dial again and log in again, without crashing.
#include <gtest/gtest.h>

#include <future>

#include "fault_client.hpp"
#include "scripted_peer.hpp"
#include "server_process.hpp"

namespace plumo::e2e {
namespace {

constexpr std::string_view kLogin = "victim";
constexpr std::string_view kDisplay = "Жертва";

struct BadInput {
  std::string name;
  std::string bytes;
};

std::vector<BadInput> badInputs() {
  // Just past the 16 MiB a single message may take, still without its end.
  const std::string oversized = R"({"type":"system","text":")" +
                                std::string(protocol::StreamDecoder::kMaxMessageBytes, 'a') +
                                std::string(64 * 1024, 'b');
  return {
      {"malformed JSON", "{\"type\":\"system\",\"text\":tru}\n"},
      // Neither value ever closes its brackets: the good messages after them must not be
      // taken as their continuation, or the connection would go silent for good.
      {"a text cut by a line break",
       "{\"type\":\"system\",\"text\":\"cut\n"
       "{\"type\":\"system\",\"text\":\"next\"}{\"type\":\"ping\"}"},
      {"a bracket after a value",
       "{\"type\":\"system\",\"text\":\"a\"[}"
       "{\"type\":\"system\",\"text\":\"next\"}{\"type\":\"ping\"}"},
      {"text where a number belongs", "{\"type\":\"room_msg\",\"room\":\"x\",\"msgId\":\"7\"}\n"},
      {"a message over the size limit", oversized},
  };
}

protocol::Message accepted(std::string_view type) {
  return protocol::Message{.Type = std::string(type),
                           .ID = "id-victim",
                           .Login = std::string(kLogin),
                           .DisplayName = std::string(kDisplay)};
}

TEST(HostilePeer, BrokenInputCountsAsALostConnectionAndTheClientLogsInAgain) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listening());
  TempDir root("plumo-peer");
  auto s = startClient(root.path() / "profiles", peer.address());
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(submitRegistration(*s, kLogin, kDisplay, peer.address()));

  std::unique_ptr<PeerLink> link = peer.accept(kServerTimeout);
  ASSERT_TRUE(link) << s->screenText();
  const std::optional<protocol::Message> auth = link->next(kServerTimeout);
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->Type, "auth");
  link->send(accepted("register_ok"));
  ASSERT_TRUE(s->waitForText(greeting(kDisplay), kServerTimeout)) << s->screenText();

  for (const BadInput& bad : badInputs()) {
    SCOPED_TRACE(bad.name);
    // Without a room nothing clears the message list, so each round adds its own lines.
    const int lossLines = rowsWith(*s, kLossLine);
    const int restoredLines = rowsWith(*s, kRestored);
    // The client may stop reading (and close) before a long write is through: written on the
    // side, while the screen is read here.
    auto written = std::async(std::launch::async, [&] { link->write(bad.bytes); });
    ASSERT_TRUE(s->waitFor([&] { return rowsWith(*s, kLossLine) > lossLines; }, kServerTimeout))
        << s->screenText();
    written.wait();

    std::unique_ptr<PeerLink> again = peer.accept(kReconnectTimeout);
    ASSERT_TRUE(again) << s->screenText();
    const std::optional<protocol::Message> login = again->next(kServerTimeout);
    ASSERT_TRUE(login) << s->screenText();
    EXPECT_EQ(login->Type, "login");
    EXPECT_EQ(login->Login, kLogin);
    EXPECT_EQ(login->Password, kPassword);
    again->send(accepted("login_ok"));
    EXPECT_TRUE(s->waitFor([&] { return rowsWith(*s, kRestored) > restoredLines; }, kServerTimeout))
        << s->screenText();
    link = std::move(again);
  }
  EXPECT_FALSE(s->waitForExit(0ms)) << "the client ended: " << s->screenText();
}

TEST(HostilePeer, AnyValidValueUnderAnUnknownKeyKeepsTheConnection) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listening());
  TempDir root("plumo-peer");
  auto s = startClient(root.path() / "profiles", peer.address());
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(submitRegistration(*s, kLogin, kDisplay, peer.address()));
  std::unique_ptr<PeerLink> link = peer.accept(kServerTimeout);
  ASSERT_TRUE(link) << s->screenText();
  ASSERT_TRUE(link->next(kServerTimeout));
  link->send(accepted("register_ok"));
  ASSERT_TRUE(s->waitForText(greeting(kDisplay), kServerTimeout)) << s->screenText();

  link->write(R"({"type":"system","text":"before","ignored":1e999,"more":[-0.5e-999,{"a":null}]})"
              "\n{\"type\":\"ping\"}\n");
  const std::optional<protocol::Message> pong = link->next(kServerTimeout);
  ASSERT_TRUE(pong) << s->screenText();
  EXPECT_EQ(pong->Type, "pong");
  EXPECT_TRUE(s->waitForText("before")) << s->screenText();
  EXPECT_EQ(rowsWith(*s, kLossLine), 0) << s->screenText();
}

}  // namespace
}  // namespace plumo::e2e
