#include "app/chat/message_text.hpp"
#include "chat_fixture.hpp"
#include "text/width.hpp"

namespace plumo::chat_test {
namespace {

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find('\n', start)) != std::string::npos; start = at + 1) {
    out.push_back(s.substr(start, at - start));
  }
  out.push_back(s.substr(start));
  return out;
}

TEST(MessageText, WrapText) {
  EXPECT_EQ(wrapText("abc def", 0), "abc def");
  EXPECT_EQ(wrapText("abcdefghij", 4), "abcd\nefgh\nij");
  EXPECT_EQ(wrapText("aa bb-cc dd", 6), "aa bb-\ncc dd");
  // A styled piece takes no room: the line breaks where its visible text says.
  const std::string styled = "\x1b[38;5;245m[12:00]\x1b[0m ab cd";
  EXPECT_EQ(tui::stripAnsi(wrapText(styled, 10)), "[12:00] ab\ncd");
}

TEST(MessageText, ShortTime) {
  const std::pair<std::string, std::string> cases[] = {
      {"2024-03-05T09:07:11Z", "09:07"},
      {"2024-03-05T23:59:00.123456+03:00", "23:59"},  // as written, not converted
      {"2024-03-05T23:59:00-07:30", "23:59"},
      {"вчера", "вчера"},
      {"2024-03-05 09:07:11", "2024-03-05 09:07:11"},
      {"2024-03-05T09:07Z", "2024-03-05T09:07Z"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(shortTime(in), want) << in;
}

TEST(MessageText, EmojiTableOrder) {
  EXPECT_EQ(applyEmoji("ok :о"), "ok 😮");  // Cyrillic о
  EXPECT_EQ(applyEmoji(":o and 8) :fire: :-1: :+1:"), "😮 and 😎 🔥 👎 👍");
  EXPECT_EQ(applyEmoji("x:-)y"), "x🙂y");
  EXPECT_EQ(revertEmoji("🙂🙂"), ":-):-)");
  EXPECT_EQ(revertEmoji("😮 😄 😛 🙁 😉 😘 😕 😐 🤖"),
            ":-O :-D :-P :-( ;-) :-* :-\\ :-| 🤖");
  EXPECT_EQ(revertEmoji(applyEmoji(":o")), ":-O");
}

TEST(MessageText, WarnIconAndQuotedRoom) {
  EXPECT_EQ(replaceWarnIcon("\u26A0\uFE0E a \u26A0 b"), "[-] a [-] b");
  const std::pair<std::string, std::string> cases[] = {
      {"комната \"Chess\" создана", "Chess"},
      {"a \"x y\" b \"z\"", "x y"},
      {"only \" one", ""},
      {"empty \"\" here", ""},
      {"none", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(extractRoomFromQuotes(in), want) << in;
}

class MessageListTest : public ChatTest {
 protected:
  void fill(int n, int64_t firstId = 1) {
    for (int i = 0; i < n; ++i) model.addLine("line " + std::to_string(i), firstId + i);
  }
  // What the viewport would hold if the whole list were joined and split again.
  std::vector<std::string> expectedLines() const {
    std::string all;
    for (std::size_t i = 0; i < model.messages.size(); ++i) {
      if (i > 0) all += '\n';
      all += model.messages[i];
    }
    return model.messages.empty() ? std::vector<std::string>{} : lines(all);
  }
  std::vector<std::string> viewportLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < model.msgViewport.totalLineCount(); ++i) {
      out.push_back(model.msgViewport.line(i));
    }
    return out;
  }
};

TEST_F(MessageListTest, FollowsTheBottomOnlyWhenThere) {
  fill(3);
  EXPECT_EQ(model.msgViewport.yOffset(), 0) << "a short list counts as at the bottom";
  fill(30, 10);
  const int bottom = model.msgViewport.maxYOffset();
  EXPECT_EQ(model.msgViewport.yOffset(), bottom);

  model.msgViewport.setYOffset(bottom - 5);
  model.addLine("from someone", 99);
  EXPECT_EQ(model.msgViewport.yOffset(), bottom - 5);
  model.addLineForceBottom("my own echo", 100);
  EXPECT_EQ(model.msgViewport.yOffset(), model.msgViewport.maxYOffset());
}

TEST_F(MessageListTest, KeptLinesMatchTheWholeListAfterAnyChange) {
  fill(5);
  model.addLine("two\nlines", 7);
  EXPECT_EQ(viewportLines(), expectedLines());

  model.messages.back() = "countdown replaced in place";  // the reconnect countdown
  model.syncViewport();
  EXPECT_EQ(viewportLines(), expectedLines());

  model.messages.clear();
  model.msgIDs.clear();
  model.addLine("after a new login", 0);
  EXPECT_EQ(viewportLines(), expectedLines());

  model.clearMessages();
  EXPECT_EQ(model.msgViewport.totalLineCount(), 0);
  model.messages = {"a", "b", "c"};  // refilled without a sync between
  model.msgIDs = {0, 0, 0};
  model.appendSystemLine("notice");
  EXPECT_EQ(viewportLines(), expectedLines());
}

TEST_F(MessageListTest, SystemLineCarriesTheLocalTime) {
  model.appendSystemLine("hello");
  ASSERT_EQ(model.messages.size(), 1u);
  const std::string plain = tui::stripAnsi(model.messages[0]);
  EXPECT_EQ(plain.size(), std::string("[hh:mm] hello").size());
  EXPECT_EQ(plain[0], '[');
  EXPECT_EQ(plain.substr(6), "] hello");
  EXPECT_EQ(model.msgIDs, std::vector<int64_t>{0});
}

TEST_F(MessageListTest, HistoryLineOwnAndOthersWrapAtViewWidth) {
  model.Update(tui::WindowSizeEvent{50, 24});  // view 20 wide, wrap at 18
  protocol::Message own = message("room_msg");
  own.From = "ME";
  own.Display = "Я";
  own.Text = "привет 😮";
  own.Time = "2024-01-01T10:20:30Z";
  EXPECT_EQ(tui::stripAnsi(model.renderHistoryLine(own)), "[10:20] вы: привет\n:-O");

  protocol::Message other = own;
  other.From = "bob";
  other.Display = "";
  other.Text = "abcdefghijklmnopqrstuvwxyz";
  for (const std::string& l : lines(tui::stripAnsi(model.renderHistoryLine(other)))) {
    EXPECT_LE(text::displayWidth(l), 18) << l;
  }
  EXPECT_EQ(lines(tui::stripAnsi(model.renderHistoryLine(other)))[0], "[10:20] bob:");

  other.Text = "one\ntwo";  // a line break in the text is laid out as one
  EXPECT_EQ(tui::stripAnsi(model.renderHistoryLine(other)), "[10:20] bob: one\ntwo");
}

TEST_F(MessageListTest, PagingRequestGuards) {
  model.requestMoreHistory();
  EXPECT_TRUE(conn->sent.empty()) << "no room";
  enterRoom("Chess");
  model.requestMoreHistory();
  EXPECT_TRUE(conn->sent.empty()) << "empty list";
  model.addLine("notice", 0);
  model.addLine("msg", 42);
  conn->open = false;
  model.requestMoreHistory();
  EXPECT_TRUE(conn->sent.empty()) << "dead connection";
  conn->open = true;
  model.requestMoreHistory();
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "history_request");
  EXPECT_EQ(conn->sent[0].Room, "Chess");
  EXPECT_EQ(conn->sent[0].BeforeID, 0) << "the oldest entry is a notice";
  EXPECT_EQ(conn->sent[0].Limit, 50);
  EXPECT_TRUE(model.historyLoading);
}

TEST_F(MessageListTest, PagingAnswerKeepsTheReadLinesInPlace) {
  enterRoom("Chess");
  fill(40, 1000);
  model.msgViewport.setYOffset(3);
  const std::string firstShown = model.msgViewport.line(3);
  model.historyLoading = true;

  protocol::Message empty = message("history_before");
  empty.HasMore = true;
  model.mergeOlderHistory(empty);
  EXPECT_FALSE(model.historyLoading);
  EXPECT_TRUE(model.hasMoreHistory);
  EXPECT_EQ(model.messages.size(), 40u);

  protocol::Message page = message("history_before");
  for (int i = 0; i < 50; ++i) {
    protocol::Message m = message("room_msg");
    m.From = "bob";
    m.Time = "2024-01-01T10:00:00Z";
    m.Text = i < 10 ? std::string(30, 'x') : "short";  // ten wrap onto two lines
    m.MsgID = i + 1;
    page.Messages.push_back(m);
  }
  page.HasMore = false;
  model.mergeOlderHistory(page);
  EXPECT_FALSE(model.hasMoreHistory);
  EXPECT_EQ(model.msgViewport.yOffset(), 3 + 60);
  EXPECT_EQ(model.msgViewport.line(63), firstShown);
  ASSERT_EQ(model.msgIDs.size(), 90u);
  EXPECT_EQ(model.msgIDs.front(), 1);
  EXPECT_EQ(model.msgIDs[50], 1000);
  EXPECT_EQ(viewportLines(), expectedLines());
}

TEST_F(MessageListTest, PanelTitleAndFrame) {
  model.addLine("hello", 0);
  std::vector<std::string> panel = lines(tui::stripAnsi(model.viewMessages()));
  ASSERT_EQ(panel.size(), 11u + 4);  // 24 - 13 view lines, title, rule, two borders
  EXPECT_NE(panel[1].find("Чат"), std::string::npos);
  EXPECT_NE(panel[3].find("hello"), std::string::npos);
  EXPECT_EQ(text::displayWidth(panel[0]), 42);
  enterRoom("Chess");
  EXPECT_NE(tui::stripAnsi(model.viewMessages()).find("Chess"), std::string::npos);
}

}  // namespace
}  // namespace plumo::chat_test
