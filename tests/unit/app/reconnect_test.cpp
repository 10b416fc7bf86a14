/*
 * Tests the automatic reconnection after a lost connection. Each reconnectTickMsg stands for one
 * second of a 10-second countdown, and the model re-arms it with an After command while it waits.
 * The countdown is a single line that is rewritten where it stands. Every tenth tick dials the
 * last server again with the stored login. A successful attempt returns a Run command and logs in
 * again, and the following login answer rejoins the room that was open. Missing login data,
 * leaving the chat, or a repeated loss report each end the countdown or arm no second one.
 */
#include "account_fixture.hpp"

namespace plumo::account_test {
namespace {

// The loss line announces the same 10 seconds that the tick tests count down.
constexpr std::string_view kLossLine = "[-] Соединение потеряно. Переподключение через 10 сек...";

// Logged in as bob on "h:1" and in `room` (if any) when the connection is lost.
class ReconnectTest : public AccountTest {
 protected:
  // The disconnected message arrives after a full login, so the model has the server, login and
  // password it needs to retry.
  Cmd loseConnection(const std::string& room = "Кухня") {
    start();
    model->doLogin("bob", "pw1234", "h:1");
    fromServer(loginOk("bob", "Боб"));
    model->currentRoom = room;
    return fromServer(message("disconnected"));
  }
  // The countdown advances once per tick message whatever time it carries.
  Cmd tick() { return model->Update(reconnectTickMsg{WallClock::now()}); }
  // Returns the command from the last tick only, or an empty Cmd when n is 0.
  Cmd ticks(int n) {
    Cmd last;
    for (int i = 0; i < n; ++i) last = tick();
    return last;
  }
  static std::string countdown(int seconds) {
    return "Попытка соединения через " + std::to_string(seconds) + " сек...";
  }
  // The lines from the loss line on.
  std::vector<std::string> sinceLoss() const {
    std::vector<std::string> lines = plainMessages();
    auto loss = std::find(lines.begin(), lines.end(), kLossLine);
    // Returns nothing when the loss line is gone, so a wrong count shows up as a mismatch rather
    // than a crash.
    return loss == lines.end() ? std::vector<std::string>{} : std::vector(loss, lines.end());
  }
};

TEST_F(ReconnectTest, CountdownKeepsOneLineAndRetriesEveryTenTicksWhileTheServerIsDown) {
  EXPECT_NE(loseConnection().as<Cmd::After>(), nullptr);
  dialError = "connection refused";
  const std::size_t dialsBefore = dialed.size();
  // Ticks 1 to 9 count the line down from 9 to 1. Each tick replaces the line, so the lines since
  // the loss stay at two.
  for (int second = 9; second >= 1; --second) {
    EXPECT_NE(tick().as<Cmd::After>(), nullptr);
    EXPECT_EQ(sinceLoss(), (std::vector<std::string>{std::string(kLossLine), countdown(second)}));
  }
  EXPECT_EQ(dialed.size(), dialsBefore);

  EXPECT_NE(tick().as<Cmd::After>(), nullptr);  // the attempt fails silently
  EXPECT_EQ(dialed.size(), dialsBefore + 1);
  EXPECT_EQ(dialed.back(), "h:1");
  // A failed attempt restarts the count at 10 on the same line and adds no error line.
  EXPECT_EQ(sinceLoss(), (std::vector<std::string>{std::string(kLossLine), countdown(10)}));
  EXPECT_TRUE(model->reconnecting);

  // That brings the total to 35 ticks. Retries fall on ticks 20 and 30, three dials in all, and
  // tick 35 leaves 5 seconds.
  ticks(25);
  EXPECT_EQ(dialed.size(), dialsBefore + 3);
  EXPECT_EQ(sinceLoss(), (std::vector<std::string>{std::string(kLossLine), countdown(5)}));
}

// The user goes on typing through a reconnection: the text and the focus stay in the input,
// and Enter sends instead of opening the room browser.
TEST_F(ReconnectTest, TheNewLoginKeepsTheFocusAndTheInput) {
  loseConnection();
  model->focus = focusInput;
  model->input.focus();
  typeText("hel");
  // The tenth tick succeeds, since no dial error is set, and the next login answer is the one the
  // reconnection expects.
  ticks(10);
  typeText("lo");
  fromServer(loginOk("bob", "Боб"));
  typeText("!");
  EXPECT_EQ(model->focus, focusInput);
  EXPECT_EQ(model->input.value(), "hello!");
  protocol::Message entered = message("system");
  entered.Text = "вы вошли в комнату \"Кухня\"";
  entered.Room = "Кухня";
  fromServer(entered);
  // Enter with text in the input sends it as a room message. The mode staying modeNone shows the
  // room browser did not open.
  press("enter");
  EXPECT_EQ(model->md, modeNone);
  auto sent = sentOfType(*lastConn(), "room_msg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text, "hello!");

  // A login of the user's own still starts on the footer.
  model->doLogin("bob", "pw1234", "h:1");
  fromServer(loginOk("bob", "Боб"));
  EXPECT_EQ(model->focus, focusFooter);
}

// Only the room's password is remembered here. The join after the login answer must take it from
// history.
TEST_F(ReconnectTest, SuccessfulAttemptLogsInAgainAndRejoinsTheRoomWithItsPassword) {
  loseConnection();
  model->history->RememberRoom("Кухня", "k-pass", true);
  Cmd wait = ticks(10);
  EXPECT_NE(wait.as<Cmd::Run>(), nullptr);
  EXPECT_FALSE(model->reconnecting);
  // Once the countdown has ended its counters are back at zero.
  EXPECT_EQ(model->reconnectMsgIdx, 0);
  EXPECT_EQ(model->reconnectSec, 0);
  EXPECT_EQ(sinceLoss(), (std::vector<std::string>{std::string(kLossLine), countdown(10),
                                                   "[+] Соединение восстановлено."}));
  auto logins = sentOfType(*lastConn(), "login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].Login, "bob");
  EXPECT_EQ(logins[0].Password, "pw1234");

  protocol::Message ok = loginOk("bob", "Боб");
  // The login answer marks the room as protected, and the join then carries the remembered
  // password.
  ok.RoomsInfo = {{.Name = "Кухня", .HasPassword = true}};
  fromServer(ok);
  auto joins = sentOfType(*lastConn(), "join_room");
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].Room, "Кухня");
  EXPECT_EQ(joins[0].Password, "k-pass");
  // Further ticks return no command, so no stray retry is left armed.
  EXPECT_FALSE(ticks(10));  // the countdown is over
}

TEST_F(ReconnectTest, LossOutsideAnyRoomLogsInWithoutJoining) {
  // An empty room means the user was in no room at the moment of the loss.
  loseConnection("");
  ticks(10);
  fromServer(loginOk("bob", "Боб"));
  EXPECT_TRUE(sentOfType(*lastConn(), "join_room").empty());
  EXPECT_EQ(model->scr, screenChat);
}

TEST_F(ReconnectTest, MissingLoginDataEndsTheReconnection) {
  loseConnection();
  // Without a password there is nothing to log in with. The tenth tick then ends the reconnection
  // instead of dialing.
  model->reconnectPass.clear();
  const std::size_t dialsBefore = dialed.size();
  EXPECT_FALSE(ticks(10));
  EXPECT_FALSE(model->reconnecting);
  EXPECT_EQ(dialed.size(), dialsBefore);
  EXPECT_EQ(plainMessages().back(), "Не могу переподключиться — нет данных для входа.");
  const std::size_t lines = model->messages.size();
  // Once ended, ticks neither re-arm nor add lines.
  EXPECT_FALSE(ticks(20));
  EXPECT_EQ(model->messages.size(), lines);
}

TEST_F(ReconnectTest, LeavingTheChatStopsTheCountdown) {
  loseConnection();
  ticks(3);
  // Leaving the chat mid-countdown must stop it. The very next tick returns nothing.
  model->leaveChat();
  const std::size_t dialsBefore = dialed.size();
  EXPECT_FALSE(tick());
  EXPECT_FALSE(ticks(10));
  EXPECT_EQ(dialed.size(), dialsBefore);
}

TEST_F(ReconnectTest, ListCutSinceGetsTheCountdownLineAppendedAgain) {
  loseConnection();
  ticks(2);
  // Two ticks left 8 showing. Clearing the list removes both the loss line and the countdown line.
  model->clearMessages();
  tick();
  // The next tick, showing 7, appends the countdown line again as the list's only line, and the
  // stored index is then 1.
  EXPECT_EQ(plainMessages(), std::vector<std::string>{countdown(7)});
  EXPECT_EQ(model->reconnectMsgIdx, 1);
}

// Lines added after the countdown line (e.g. a refused send) do not move it: it is rewritten
// where it stands, and the screen shows the new number.
TEST_F(ReconnectTest, CountdownLineIsRewrittenInPlaceUnderLaterLines) {
  loseConnection();
  tick();
  // A line added after the countdown must not move it.
  model->addLine("позже", 0);
  tick();
  // After the second tick the countdown reads 8, still above the later line.
  EXPECT_EQ(sinceLoss(), (std::vector<std::string>{std::string(kLossLine), countdown(8), "позже"}));
  EXPECT_NE(screen().find(countdown(8)), std::string::npos);
  EXPECT_EQ(screen().find(countdown(9)), std::string::npos);
}

TEST_F(ReconnectTest, SecondLossReportArmsNoSecondCountdown) {
  loseConnection();
  const std::size_t lines = model->messages.size();
  // A loss report with no connection during a countdown returns no command and adds no line.
  EXPECT_FALSE(model->Update(serverMsg{message("disconnected"), nullptr}));
  EXPECT_EQ(model->messages.size(), lines);
}

}  // namespace
}  // namespace plumo::account_test
