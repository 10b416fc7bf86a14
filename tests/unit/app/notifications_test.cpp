/*
 * Tests when an incoming chat message counts as naming the user, and what the model asks of the
 * terminal for it. The first test checks the whole-word, case-blind matcher on its own. The
 * fixture then signs in as "me" with a Cyrillic display name and enters "Chess". Each server
 * message is fed through Update, and the bell and notification commands are flattened into
 * strings. While the terminal is focused a mention or direct message from someone else only rings
 * the bell. While it is unfocused it also sends a notification and counts toward the window title,
 * until focus returns.
 */
#include "app/chat/mention.hpp"
#include "chat_fixture.hpp"

namespace plumo::chat_test {
namespace {

// Matching is case-blind for Cyrillic letters too. Letters, digits and "_" all count as word
// characters, so "bob2" and "bob_2" do not name "bob". A two-word name matches only when its
// inflected form is absent, so "Ивана Петрова" misses. An empty text or an empty name never
// matches.
TEST(Mention, WholeWordAnyCase) {
  const struct {
    std::string text, name;
    bool named;
  } cases[] = {
      {"привет, bob!", "bob", true},
      {"BOB, ты тут?", "bob", true},
      {"@Bob посмотри", "bob", true},
      {"bobby пришёл", "bob", false},  // inside another word
      {"mybob", "bob", false},
      {"bob_2 тут", "bob", false},  // "_" joins words
      {"bob2", "bob", false},
      {"спросите Ивана Петрова", "иван петров", false},
      {"ИВАН ПЕТРОВ, ответьте", "Иван Петров", true},  // a name of two words
      {"Алёна? да", "алёна", true},
      {"bob", "bob", true},
      {"", "bob", false},
      {"что-нибудь", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mentions(c.text, c.name), c.named) << c.text;
}

// What the commands the model returns ask of the terminal, in order: "bell" and
// "notify:<title>|<body>".
void collectAlerts(const Cmd& cmd, std::vector<std::string>& out) {
  // A single command may be a bell, a notification or a batch. Batches are walked depth-first, so
  // the alerts come out in the order the model issued them.
  if (cmd.as<Cmd::Bell>()) out.push_back("bell");
  if (const auto* n = cmd.as<Cmd::Notify>()) out.push_back("notify:" + n->title + "|" + n->body);
  if (const auto* batch = cmd.as<Cmd::Batch>()) {
    for (const Cmd& each : batch->cmds) collectAlerts(each, out);
  }
}

class NotificationsTest : public ChatTest {
 protected:
  NotificationsTest() {
    // The login and the display name are both checked against message texts, as the first test
    // below relies on.
    model.login = "me";
    model.display = "Маша";
    enterRoom("Chess");
  }
  std::vector<std::string> serve(const protocol::Message& msg) {
    std::vector<std::string> out;
    collectAlerts(model.Update(serverMsg{msg, conn}), out);
    return out;
  }
  protocol::Message roomMsg(std::string from, std::string text) {
    protocol::Message m = message("room_msg");
    m.Room = "Chess";
    m.From = std::move(from);
    m.Display = "Боб";
    m.Text = std::move(text);
    // Every message carries the same timestamp, so only the sender and the text differ between
    // cases.
    m.Time = "1970-01-01T00:10:00Z";
    return m;
  }
  // A FocusEvent is the only input that changes the focus state. Before the first one the model
  // treats the terminal as focused.
  void focus(bool focused) { model.Update(tui::FocusEvent{focused}); }
};

TEST_F(NotificationsTest, MentionsAndDirectMessagesFromOthersRingTheBell) {
  using Alerts = std::vector<std::string>;
  EXPECT_EQ(serve(roomMsg("bob", "Маша, привет")), Alerts{"bell"});
  // The login is matched case-blind, not only the display name.
  EXPECT_EQ(serve(roomMsg("bob", "ME тут?")), Alerts{"bell"});
  EXPECT_EQ(serve(roomMsg("bob", "машина едет")), Alerts{});
  EXPECT_EQ(serve(roomMsg("bob", "всем привет")), Alerts{});
  // The sender "ME" is the user's own login in another case, so even a text naming the user stays
  // silent.
  EXPECT_EQ(serve(roomMsg("ME", "я, me, Маша")), Alerts{});  // own: never
  protocol::Message direct = roomMsg("bob", "без имени");
  direct.Type = "direct_msg";
  EXPECT_EQ(serve(direct), Alerts{"bell"});
  // A direct message sent by the user, echoed back with To set, rings nothing.
  direct.From = "Me";
  direct.To = "bob";
  EXPECT_EQ(serve(direct), Alerts{});
  // A terminal that never reported its focus counts as focused: no notification, no count.
  EXPECT_EQ(model.unreadAlerts, 0);
  EXPECT_EQ(model.Title(), "plumo — Chess");
}

TEST_F(NotificationsTest, UnfocusedNotifiesAndCountsUntilFocusComesBack) {
  focus(false);
  std::string longText = "Маша ";
  // That gives 5 characters for "Маша " plus 150 Cyrillic letters. The first 100 characters are 4
  // letters, the space and 95 letters, which is 99 × 2 + 1 = 199 bytes.
  for (int i = 0; i < 30; ++i) longText += "абвгд";
  EXPECT_EQ(serve(roomMsg("bob", longText)),
            (std::vector<std::string>{"bell", "notify:Боб|" + longText.substr(0, 100 * 2 - 1)}))
      << "the first 100 characters (Cyrillic letters take two bytes, the space one)";
  protocol::Message direct = roomMsg("bob", "строка\nвторая\x1b[31m");
  direct.Type = "direct_msg";
  // The newline becomes a space and the escape byte is dropped. The rest of the escape sequence
  // stays as plain text.
  EXPECT_EQ(serve(direct), (std::vector<std::string>{"bell", "notify:Боб|строка вторая[31m"}));
  // A room message that names no one adds nothing and does not raise the count.
  EXPECT_EQ(serve(roomMsg("bob", "не о вас")), std::vector<std::string>{});
  EXPECT_EQ(model.unreadAlerts, 2);
  EXPECT_EQ(model.Title(), "(2) plumo — Chess");
  focus(true);
  EXPECT_EQ(model.unreadAlerts, 0);
  EXPECT_EQ(model.Title(), "plumo — Chess");
  // With no current room the title drops the room part as well as the count.
  model.currentRoom.clear();
  EXPECT_EQ(model.Title(), "plumo");
}

}  // namespace
}  // namespace plumo::chat_test
