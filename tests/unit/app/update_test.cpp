/*
 * Tests Model::Update directly, with a clock fixed at 1000 seconds and no other services: window
 * sizing, the help window, the blink and spinner timers, expiry of typing notices, where input
 * blinks go, and a late reconnect tick.
 */
#include <gtest/gtest.h>

#include "app/model.hpp"

namespace plumo {
namespace {

using namespace std::chrono_literals;

class UpdateTest : public ::testing::Test {
 protected:
  WallClock::time_point now = WallClock::time_point(1000s);
  // The lambda reads now through this, so a test that changes now moves the model's clock too.
  Model model{Services{[this] { return now; }, nullptr, nullptr}};
};

// Before any resize the width is 0 and the viewport defaults to 80x20. A 120x40 window caps the
// viewport width at 80; tiny windows floor it at 20x5; the input is always 2 narrower.
TEST_F(UpdateTest, ViewportStartsAt80By20AndFollowsTheWindow) {
  EXPECT_EQ(model.width, 0);
  EXPECT_EQ(model.msgViewport.width(), 80);
  EXPECT_EQ(model.msgViewport.height(), 20);
  struct Case {
    int width, height, viewWidth, viewHeight, inputWidth;
  } cases[] = {{120, 40, 80, 27, 78}, {50, 15, 20, 5, 18}, {10, 3, 20, 5, 18}};
  for (const auto& c : cases) {
    model.Update(tui::WindowSizeEvent{c.width, c.height});
    EXPECT_EQ(model.msgViewport.width(), c.viewWidth);
    EXPECT_EQ(model.msgViewport.height(), c.viewHeight);
    EXPECT_EQ(model.input.width(), c.inputWidth);
  }
}

TEST_F(UpdateTest, HelpWindowClosesOnlyOnEscOrEnter) {
  model.scr = screenChat;
  // Even ctrl+c is swallowed with no command while help is open.
  for (std::string k : {"q", "tab", "x", "ctrl+c"}) {
    model.openHelp();
    EXPECT_TRUE(model.Update(tui::KeyEvent{k, "", false, false}).empty());
    EXPECT_EQ(model.md, modeHelp) << k;
  }
  for (std::string k : {"esc", "enter"}) {
    model.openHelp();
    model.Update(tui::KeyEvent{k, "", false, false});
    EXPECT_EQ(model.md, modeNone) << k;
  }
}

// The first blink hides the cursor and arms the next one at kCursorBlinkPeriod.
TEST_F(UpdateTest, TimersToggleAndRearm) {
  Cmd blink = model.Update(cursorBlinkMsg{now});
  EXPECT_FALSE(model.cursorVisible);
  ASSERT_NE(blink.as<Cmd::After>(), nullptr);
  EXPECT_EQ(blink.as<Cmd::After>()->delay, kCursorBlinkPeriod);

  for (int i = 0; i < 7; ++i) model.Update(spinnerTickMsg{now});
  EXPECT_EQ(model.spinnerFrame, 1);
}

// A notice exactly 3s old stays; only one older than that is dropped.
TEST_F(UpdateTest, TypingNoticesExpireAfterThreeSeconds) {
  model.typingUsers = {{"fresh", now - 2900ms}, {"edge", now - 3s}, {"old", now - 3100ms}};
  Cmd next = model.Update(spinnerTickMsg{now});
  EXPECT_EQ(model.typingUsers.count("fresh"), 1u);
  EXPECT_EQ(model.typingUsers.count("edge"), 1u);
  EXPECT_EQ(model.typingUsers.count("old"), 0u);
  ASSERT_NE(next.as<Cmd::After>(), nullptr);
  EXPECT_EQ(next.as<Cmd::After>()->delay, kSpinnerPeriod);
}

// The blink is forwarded only on the chat screen, with no dialog open and the input focused;
// otherwise no command comes back.
TEST_F(UpdateTest, InputBlinkReachesTheWidgetOnlyInTheChatInput) {
  std::optional<tui::BlinkRequest> started = model.input.focus();
  ASSERT_TRUE(started);
  const tui::TextAreaBlink live = started->event;

  EXPECT_TRUE(model.Update(live).empty()) << "menu drops it";
  model.scr = screenChat;
  model.md = modeMyRooms;
  EXPECT_TRUE(model.Update(live).empty()) << "dialog drops it";
  model.md = modeNone;
  model.focus = focusFooter;
  EXPECT_TRUE(model.Update(live).empty()) << "footer focus drops it";
  model.focus = focusInput;
  EXPECT_FALSE(model.Update(live).empty());
}

// A tick that comes after reconnecting stopped leaves the countdown as it was.
TEST_F(UpdateTest, LateReconnectTickDoesNothing) {
  model.reconnecting = false;
  model.reconnectSec = 4;
  EXPECT_TRUE(model.Update(reconnectTickMsg{now}).empty());
  EXPECT_EQ(model.reconnectSec, 4);
}

}  // namespace
}  // namespace plumo
