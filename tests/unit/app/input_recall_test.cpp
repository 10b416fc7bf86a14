#include "chat_fixture.hpp"

namespace plumo::chat_test {
namespace {

class InputRecallTest : public ChatTest {
 protected:
  InputRecallTest() {
    enterRoom("Chess");
    model.focus = focusInput;
    model.input.focus();
  }
  void sendTyped(const std::string& text) {
    typeText(text);
    press("enter");
  }
  std::string value() const { return model.input.value(); }
};

TEST_F(InputRecallTest, UpAndDownWalkThroughSentMessages) {
  sendTyped("first");
  sendTyped("  second ");
  ASSERT_EQ(value(), "");
  const std::pair<std::string, std::string> steps[] = {
      {"down", ""},        // nothing recalled yet: nothing to go forward to
      {"up", "second"},    // newest first, as sent
      {"up", "first"},     //
      {"up", "first"},     // the oldest stays
      {"down", "second"},  //
      {"down", ""},        // past the newest: the empty input again
      {"up", "second"},    // and back from the newest
  };
  for (const auto& [keyName, want] : steps) {
    press(keyName);
    EXPECT_EQ(value(), want) << keyName;
  }
  conn->sent.clear();
  press("enter");  // a recalled message is sent like a typed one
  ASSERT_EQ(sentTypes(), std::vector<std::string>{"room_msg"});
  EXPECT_EQ(conn->sent[0].Text, "second");
  press("up");
  EXPECT_EQ(value(), "second");  // and becomes the newest
  press("up");
  EXPECT_EQ(value(), "second");
}

TEST_F(InputRecallTest, DraftIsNeverReplaced) {
  sendTyped("sent");
  typeText("ab");
  model.Update(key("ctrl+j"));
  typeText("cd");
  ASSERT_EQ(model.input.cursorRow(), 1);
  press("up");  // the text area's own move to the line above
  EXPECT_EQ(value(), "ab\ncd");
  EXPECT_EQ(model.input.cursorRow(), 0);
  press("down");
  EXPECT_EQ(value(), "ab\ncd");
  EXPECT_EQ(model.input.cursorRow(), 1);

  model.input.reset();
  press("up");
  typeText("!");  // a recalled text once edited is a draft too
  press("up");
  press("down");
  EXPECT_EQ(value(), "sent!");
}

}  // namespace
}  // namespace plumo::chat_test
