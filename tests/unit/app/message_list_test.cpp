/*
 * Tests the chat message list: first the pure text helpers that wrap lines, shorten timestamps,
 * swap emoticons and pull out a quoted room name, then the model's message pane through the
 * ChatTest fixture. The model is fed entries with addLine, addLineForceBottom, onRoomMsg or
 * mergeOlderHistory. The tests then read back what msgViewport shows, with styles stripped, to
 * check scrolling, wrapping, link cells, resizing and the merge of an older history page.
 * MessageListTest's readers page through the pane with key presses, so the scrolling checks go
 * through the same key handling a user would.
 */
#include "app/chat/message_text.hpp"
#include "app/theme.hpp"
#include "chat_fixture.hpp"
#include "text/width.hpp"
#include "tui/frame.hpp"

namespace plumo::chat_test {
namespace {

// Splits on every newline and keeps the piece after the last one, so "a\nb\n" gives {"a", "b", ""}
// and an empty string gives one empty line; the tests take .back() of it as the pane's bottom
// border row.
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
  // Width 0 leaves the text unwrapped. At width 4 a word with no space is cut hard every four
  // cells. At width 6 the break falls right after the hyphen, because "aa bb-" fills exactly six
  // cells.
  EXPECT_EQ(wrapText("abc def", 0), "abc def");
  EXPECT_EQ(wrapText("abcdefghij", 4), "abcd\nefgh\nij");
  EXPECT_EQ(wrapText("aa bb-cc dd", 6), "aa bb-\ncc dd");
  // A styled piece takes no room: the line breaks where its visible text says.
  const std::string styled = "\x1b[38;5;245m[12:00]\x1b[0m ab cd";
  // The escapes are stripped before comparing, so only the place of the break is checked: "[12:00]
  // ab" is exactly ten visible cells.
  EXPECT_EQ(tui::stripAnsi(wrapText(styled, 10)), "[12:00] ab\ncd");
}

TEST(MessageText, ShortTime) {
  // Only the full form with a T, seconds and a zone is cut to hours and minutes. A space instead
  // of the T, missing seconds, a plain word or an empty string come back unchanged.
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
  // Several spellings map to one face, and the face for ":o" is the same one the Cyrillic spelling
  // above gives.
  EXPECT_EQ(applyEmoji(":o and 8) :fire: :-1: :+1:"), "😮 and 😎 🔥 👎 👍");
  EXPECT_EQ(applyEmoji("x:-)y"), "x🙂y");
  // Reverting writes each face in one fixed spelling, and a face with no entry in the table, the
  // robot, passes through as it is.
  EXPECT_EQ(revertEmoji("🙂🙂"), ":-):-)");
  EXPECT_EQ(revertEmoji("😮 😄 😛 🙁 😉 😘 😕 😐 🤖"),
            ":-O :-D :-P :-( ;-) :-* :-\\ :-| 🤖");
  // The round trip is not the identity: the short ":o" comes back in its long spelling ":-O".
  EXPECT_EQ(revertEmoji(applyEmoji(":o")), ":-O");
}

TEST(MessageText, WarnIconAndQuotedRoom) {
  // The warning sign followed by the text-presentation selector and the bare sign both become
  // "[-]".
  EXPECT_EQ(replaceWarnIcon("\u26A0\uFE0E a \u26A0 b"), "[-] a [-] b");
  // Only the first pair of quotes counts. An unpaired quote or an empty pair gives an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"комната \"Chess\" создана", "Chess"},
      {"a \"x y\" b \"z\"", "x y"},
      {"only \" one", ""},
      {"empty \"\" here", ""},
      {"none", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(extractRoomFromQuotes(in), want) << in;
}

// Readers of the message pane on top of ChatTest. Each one reads model.msgViewport against
// model.messages, so it gives what the pane would draw at the fixture's current window size.
class MessageListTest : public ChatTest {
 protected:
  void fill(int n, int64_t firstId = 1) {
    for (int i = 0; i < n; ++i) model.addLine("line " + std::to_string(i), firstId + i);
  }
  std::size_t topEntry() const { return model.msgViewport.topEntry(model.messages); }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const std::string& l : model.msgViewport.visibleLines(model.messages)) {
      out.push_back(tui::stripAnsi(l));
    }
    return out;
  }
  // Every display line of the list, read page by page through the pane from the top.
  std::vector<std::string> readWholeList() {
    std::vector<std::string> out;
    press("ctrl+home");  // Home alone moves the input's cursor
    // The cap of 1000 pages ends the loop even if atBottom never turns true.
    for (int page = 0; page < 1000; ++page) {
      const std::vector<std::string> rows = shown();
      const bool last = model.msgViewport.atBottom();
      // The last page may overlap the one before it: take only the rows not read yet.
      std::size_t skip = 0;
      if (last && page > 0) {
        const std::size_t lineCount = totalLines();
        // Rows read before, plus the rows on screen, minus the total gives the overlap. For
        // example, with 30 rows read, a 12-row last page and 35 lines in all, the first 7 rows of
        // that page are skipped.
        skip = out.size() + rows.size() - lineCount;
      }
      out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(skip), rows.end());
      if (last) break;
      press("pgdown");
    }
    return out;
  }
  // Sums the display lines of every entry as the viewport wraps them; readWholeList must end with
  // exactly this many rows.
  std::size_t totalLines() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < model.messages.size(); ++i) {
      n += model.msgViewport.entryLines(model.messages, i).size();
    }
    return n;
  }
};

// Drops spaces and newlines so that text wrapped at different widths can be compared with the
// unwrapped text, where breaks and padding fall differently.
std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '\n') out += c;
  }
  return out;
}

TEST_F(MessageListTest, FollowsTheBottomOnlyWhenThere) {
  fill(3);
  EXPECT_TRUE(model.msgViewport.atBottom()) << "a short list counts as at the bottom";
  EXPECT_EQ(topEntry(), 0u);
  fill(30, 10);
  EXPECT_TRUE(model.msgViewport.atBottom());
  EXPECT_EQ(shown().back(), "line 29");

  // Five display lines up leaves the bottom. After that, addLine must not move the view, but
  // addLineForceBottom must.
  model.msgViewport.lineUp(model.messages, 5);
  const std::vector<std::string> before = shown();
  model.addLine("from someone", 99);
  EXPECT_EQ(shown(), before) << "scrolled up, the view stays where it is";
  model.addLineForceBottom("my own echo", 100);
  EXPECT_TRUE(model.msgViewport.atBottom());
  EXPECT_EQ(shown().back(), "my own echo");
}

// The pane's bottom border counts what arrived below while the list is scrolled up, and
// forgets it once the view is back at the bottom, by whatever key.
TEST_F(MessageListTest, NewEntriesBelowAreCountedOnTheBottomBorder) {
  // The last row of the rendered pane is its bottom border.
  const auto bottomBorder = [&] { return lines(tui::stripAnsi(model.viewMessages())).back(); };
  const auto dashes = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "─";
    return s;
  };
  // Forty dashes between the corners make the 42-cell width checked in PanelTitleAndFrame.
  const std::string plainBorder = "╰" + dashes(40) + "╯";
  fill(30);
  model.focus = focusFooter;
  press("pgup");
  model.addLine("a", 0);
  // The counter takes the place of the first dashes, so only 28 remain to keep the width. The
  // Russian word changes with the number, one form for 1 and another for 3.
  EXPECT_EQ(bottomBorder(), "╰─ ↓ 1 новое " + dashes(28) + "╯");
  model.addLine("b", 41);
  model.addLine("c", 42);
  EXPECT_EQ(bottomBorder(), "╰─ ↓ 3 новых " + dashes(28) + "╯");
  // Up to 20 single-line steps, stopping as soon as the bottom is reached.
  for (int i = 0; i < 20 && !model.msgViewport.atBottom(); ++i) press("down");
  EXPECT_EQ(bottomBorder(), plainBorder) << "back at the bottom line by line";
  press("pgup");
  EXPECT_EQ(bottomBorder(), plainBorder) << "nothing new since";
  model.addLine("d", 43);
  EXPECT_EQ(bottomBorder(), "╰─ ↓ 1 новое " + dashes(28) + "╯");
  press("ctrl+end");
  EXPECT_EQ(bottomBorder(), plainBorder);
  press("pgup");
  model.addLine("e", 44);
  model.addLineForceBottom("my own echo", 45);
  EXPECT_EQ(bottomBorder(), plainBorder) << "the own message brings the view down";
  press("pgup");
  EXPECT_EQ(bottomBorder(), plainBorder);
}

// An address wrapped over three lines of the pane is one link on the screen: exactly its
// cells carry the cleaned address, and none of the border or the panel beside it.
TEST_F(MessageListTest, AWrappedAddressIsOneLinkOnScreen) {
  enterRoom("Chess");
  protocol::Message m = message("room_msg");
  m.From = "bob";
  m.Time = "1970-01-01T00:10:00Z";
  const std::string address = "https://example.org/" + std::string(70, 'a') + "/путь";
  // The link target differs from the visible address only in its last path segment, which is
  // written percent-encoded.
  const std::string cleaned =
      "https://example.org/" + std::string(70, 'a') + "/%D0%BF%D1%83%D1%82%D1%8C";
  // The comma after the address must stay outside the link, because the linked cells have to spell
  // exactly the address.
  m.Text = "см. " + address + ", ок";
  model.onRoomMsg(m);
  // parseFrame lays the rendered view on an 80 by 24 grid whose cells hold their grapheme and any
  // link target, so the link can be checked cell by cell.
  const tui::Grid grid = tui::parseFrame(model.View(), 80, 24);
  std::string linked;
  int linkedRows = 0;
  for (int row = 0; row < grid.height(); ++row) {
    bool onRow = false;
    for (int col = 0; col < grid.width(); ++col) {
      const tui::Cell& cell = grid.at(col, row);
      if (cell.link.empty()) continue;
      EXPECT_EQ(cell.link, cleaned) << row << ":" << col;
      linked += cell.cluster;
      onRow = true;
    }
    // A bool adds 0 or 1, so a row counts once however many linked cells it has.
    linkedRows += onRow;
  }
  EXPECT_EQ(linked, address);
  EXPECT_EQ(linkedRows, 3);
  EXPECT_EQ(plainMessages().back(), "[00:10] bob: см. " + address + ", ок") << "the text stays";
}

// Takes a long link message, styled error lines, a system line, an empty entry, an entry with its
// own newline and twenty fillers. All of them must survive wrapping at four widths with no text
// lost and no row wider than the wrap width.
TEST_F(MessageListTest, EveryKindOfLineIsReadWholeAtEveryWidth) {
  enterRoom("Chess");
  protocol::Message m = message("room_msg");
  m.From = "bob";
  m.Time = "2024-01-01T10:20:30Z";
  m.Text = "см. https://example.org/" + std::string(150, 'a') + "/end и ещё немного текста";
  model.onRoomMsg(m);
  model.addLine(
      styleError.render("[!] Вы заблокированы в комнате «Очень длинное название комнаты»"), 0);
  model.appendSystemLine("Пользователь Очень-Длинное-Имя-Пользователя теперь модератор комнаты");
  model.addLine(styleError.render("[-] Соединение потеряно. Переподключение через несколько "
                                  "секунд, пожалуйста подождите"),
                0);
  model.addLine("", 0);
  model.addLine("two\nlines", 0);
  for (int i = 0; i < 20; ++i) model.addLine("filler " + std::to_string(i), 0);
  std::string all;
  // The reference text is every entry, unwrapped and unstyled, joined in order.
  for (const std::string& e : model.messages) all += tui::stripAnsi(e);

  for (const int width : {200, 120, 80, 70}) {
    // Each new width rewraps the same entries; readWholeList then pages through them from the top.
    model.Update(tui::WindowSizeEvent{width, 24});
    const std::vector<std::string> read = readWholeList();
    // Matching totalLines means no row was read twice and none was skipped.
    ASSERT_EQ(read.size(), totalLines()) << width;
    std::string joined;
    for (const std::string& line : read) {
      EXPECT_LE(text::displayWidth(line), model.msgViewport.wrapWidth()) << width << ": " << line;
      joined += line;
    }
    EXPECT_EQ(withoutBlanks(joined), withoutBlanks(all)) << width;
  }
}

TEST_F(MessageListTest, AStyleOpenAtABreakGoesOnToTheNextLine) {
  model.Update(tui::WindowSizeEvent{60, 24});  // wrap at 18
  model.addLine(styleError.render("[!] ошибка, которая не помещается в одну строку"), 0);
  const std::vector<std::string>& lines = model.msgViewport.entryLines(model.messages, 0);
  ASSERT_GT(lines.size(), 1u);
  // Whatever precedes "[!]" is the style's opening sequence. Every wrapped line must begin with it
  // again and end with a reset, so each line drawn on its own carries the whole style.
  const std::string opening = lines[0].substr(0, lines[0].find("[!]"));
  ASSERT_FALSE(opening.empty());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with(opening)) << line;
    EXPECT_TRUE(line.ends_with("\x1b[0m")) << line;
  }
}

TEST_F(MessageListTest, ResizeKeepsThePlace) {
  model.Update(tui::WindowSizeEvent{120, 40});
  for (int i = 0; i < 150; ++i) {
    // Entry i is its number, a space and i mod 90 x's. This makes the entries wrap differently at
    // each size, and a shown row names its entry by its first word.
    model.addLine(std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 90), 'x'), 0);
  }
  ASSERT_TRUE(model.msgViewport.atBottom());
  for (const auto& [w, h] : {std::pair{80, 24}, {200, 60}, {70, 18}}) {
    model.Update(tui::WindowSizeEvent{w, h});
    EXPECT_TRUE(model.msgViewport.atBottom()) << w;
    // At the bottom, the last row is the tail of entry 149, which has 59 x's, so it ends in x.
    EXPECT_TRUE(shown().back().ends_with("x")) << w;
  }
  model.Update(tui::WindowSizeEvent{120, 40});
  model.msgViewport.gotoTop(model.messages);
  // Forty lines down from the top at 120 by 40 leaves the reader mid-list. The same entry must
  // stay on top through every resize.
  model.msgViewport.lineDown(model.messages, 40);
  const std::size_t top = topEntry();
  ASSERT_FALSE(model.msgViewport.atBottom());
  for (const auto& [w, h] : {std::pair{80, 24}, {200, 60}, {70, 18}, {120, 40}}) {
    model.Update(tui::WindowSizeEvent{w, h});
    EXPECT_EQ(topEntry(), top) << w;
    const std::string first = shown().front();
    // The top row must start with that entry's number, so the top row is the entry's first display
    // line and not a continuation of x's.
    EXPECT_EQ(first.substr(0, first.find(' ')), std::to_string(top)) << w;
  }
  model.addLine("new", 0);
  EXPECT_EQ(topEntry(), top) << "a new line leaves a reader scrolled up in place";
}

TEST_F(MessageListTest, ListChangesKeepTheViewInRange) {
  fill(30);
  model.msgViewport.gotoTop(model.messages);
  model.messages.back() = "countdown replaced in place";  // the reconnect countdown
  // syncViewport must follow any direct change to messages. With the view at the top, this edit
  // leaves the top entry at 0.
  model.syncViewport();
  EXPECT_EQ(topEntry(), 0u);

  model.messages.resize(2);  // cut below the place that was shown
  model.msgIDs.resize(2);
  model.syncViewport();
  EXPECT_TRUE(model.msgViewport.atBottom());
  EXPECT_EQ(shown(), (std::vector<std::string>{"line 0", "line 1"}));

  model.clearMessages();
  EXPECT_TRUE(shown().empty());
  model.messages = {"a", "b", "c"};  // refilled without a sync between
  model.msgIDs = {0, 0, 0};
  // addLine must cope with entries that were replaced without a sync, and still show all four.
  model.addLine("d", 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(MessageListTest, SystemLineCarriesTheLocalTime) {
  model.appendSystemLine("hello");
  ASSERT_EQ(model.messages.size(), 1u);
  const std::string plain = tui::stripAnsi(model.messages[0]);
  // The prefix is a bracketed five-character time, so only its length and brackets are checked,
  // not the clock value.
  EXPECT_EQ(plain.size(), std::string("[hh:mm] hello").size());
  EXPECT_EQ(plain[0], '[');
  EXPECT_EQ(plain.substr(6), "] hello");
  // A system line gets id 0, like the notices added with addLine(..., 0).
  EXPECT_EQ(model.msgIDs, std::vector<int64_t>{0});
}

TEST_F(MessageListTest, HistoryLineOwnAndOthersWrapAtViewWidth) {
  model.Update(tui::WindowSizeEvent{60, 24});  // view 20 wide, wrap at 18
  protocol::Message own = message("room_msg");
  own.From = "ME";
  own.Display = "Я";
  own.Text = "привет 😮";
  own.Time = "2024-01-01T10:20:30Z";
  now = std::chrono::sys_days(2024y / 1 / 1) + 10h + 30min;  // the same day: the time alone
  // The own message, From "ME", is shown as "вы" instead of its display name, with its emoji in
  // text form.
  EXPECT_EQ(tui::stripAnsi(model.renderHistoryLine(own)), "[10:20] вы: привет :-O");
  model.onRoomMsg(own);

  protocol::Message other = own;
  other.From = "bob";
  other.Display = "";
  other.Text = "abcdefghijklmnopqrstuvwxyz";
  model.onRoomMsg(other);
  other.Text = "one\ntwo";  // a line break in the text is laid out as one
  model.onRoomMsg(other);
  // At 18 columns the own line breaks before ":-O". Bob's 26 letters have no space, so they start
  // a line of their own and are cut after 18. A newline in the text starts a new display line.
  EXPECT_EQ(shown(), (std::vector<std::string>{"[10:20] вы: привет", ":-O",
                                               "[10:20] bob:", "abcdefghijklmnopqr", "stuvwxyz",
                                               "[10:20] bob: one", "two"}));
}

TEST_F(MessageListTest, PagingRequestGuards) {
  // Nothing is sent without a room, with an empty list or on a closed connection; only after all
  // three are met does one request go out.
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
  // BeforeID comes from the oldest entry, here the notice with id 0.
  EXPECT_EQ(conn->sent[0].BeforeID, 0) << "the oldest entry is a notice";
  EXPECT_EQ(conn->sent[0].Limit, 50);
  EXPECT_TRUE(model.historyLoading);
}

TEST_F(MessageListTest, PagingAnswerKeepsTheReadLinesInPlace) {
  enterRoom("Chess");
  fill(40, 1000);
  model.msgViewport.gotoTop(model.messages);
  // The reader sits three single-line entries below the top, so the merge must push the top entry
  // down by exactly the number of merged entries.
  model.msgViewport.lineDown(model.messages, 3);
  const std::vector<std::string> before = shown();
  model.historyLoading = true;

  // An empty page clears the loading flag and stores HasMore without touching the list.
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
    // Ten messages take two lines and forty take one, so the page adds 50 entries but 60 display
    // lines.
    m.Text = i < 10 ? std::string(30, 'x') : "short";  // ten wrap onto two lines
    m.MsgID = i + 1;
    page.Messages.push_back(m);
  }
  page.HasMore = false;
  model.mergeOlderHistory(page);
  EXPECT_FALSE(model.hasMoreHistory);
  EXPECT_EQ(shown(), before);
  // The old top entry 3, plus the 50 merged entries above it, gives 53.
  EXPECT_EQ(topEntry(), 50u + 3);
  ASSERT_EQ(model.msgIDs.size(), 90u);
  EXPECT_EQ(model.msgIDs.front(), 1);
  // Merged ids come first in page order, so the old list's first id, 1000, now sits at index 50.
  EXPECT_EQ(model.msgIDs[50], 1000);
  // The 60 new lines plus the 3 already above the view make 63 lines up to the top.
  model.msgViewport.lineUp(model.messages, 63);
  EXPECT_TRUE(model.msgViewport.atTop(model.messages)) << "the block is 60 display lines";
}

TEST_F(MessageListTest, PanelTitleAndFrame) {
  model.addLine("hello", 0);
  std::vector<std::string> panel = lines(tui::stripAnsi(model.viewMessages()));
  ASSERT_EQ(panel.size(), 11u + 4);  // 24 - 13 view lines, title, rule, two borders
  // Row 0 is the top border, row 1 the title, row 2 the rule and row 3 the first message line.
  EXPECT_NE(panel[1].find("Чат"), std::string::npos);
  EXPECT_NE(panel[3].find("hello"), std::string::npos);
  EXPECT_EQ(text::displayWidth(panel[0]), 42);
  enterRoom("Chess");
  EXPECT_NE(tui::stripAnsi(model.viewMessages()).find("Chess"), std::string::npos);

  const std::string longName(50, 'r');  // the longest name a room may have, wider than the pane
  enterRoom(longName);
  panel = lines(tui::stripAnsi(model.viewMessages()));
  ASSERT_EQ(panel.size(), 11u + 4) << "the title keeps to one line";
  // A 50-character name is cut to 38 characters and an ellipsis, which ends right at the pane's
  // right border.
  EXPECT_NE(panel[1].find(std::string(38, 'r') + "…│"), std::string::npos) << panel[1];
}

}  // namespace
}  // namespace plumo::chat_test
