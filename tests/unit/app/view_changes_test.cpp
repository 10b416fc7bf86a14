// The runtime skips the frame after an event that the model says changed nothing drawn; an
// event that did change the screen must never be reported as such.
#include "chat_fixture.hpp"

namespace plumo::chat_test {
namespace {

// The three timer events whose effect on the screen is checked.
enum class Tick { spinner, fieldCursor, inputCursor };
constexpr Tick kTicks[] = {Tick::spinner, Tick::fieldCursor, Tick::inputCursor};

class ViewChangesTest : public ChatTest {
 public:
  using ChatTest::model;
  using ChatTest::now;

  // Later blinks must come from the re-armed command, so deliver replaces this one each time.
  ViewChangesTest() { blink = model.input.focus()->event; }

  void inRoom() { enterRoom("general", {protocol::Member{.Login = "bob", .Display = "Боб"}}); }

  // Delivers the tick; true when the model called it a change.
  bool deliver(Tick tick) {
    Cmd next;
    switch (tick) {
      case Tick::spinner:
        next = model.Update(spinnerTickMsg{now});
        break;
      case Tick::fieldCursor:
        next = model.Update(cursorBlinkMsg{now});
        break;
      case Tick::inputCursor:
        next = model.Update(blink);
        break;
    }
    if (const auto* after = next.as<Cmd::After>()) {
      Event fired = after->fire(now);
      if (auto* b = std::get_if<tui::TextAreaBlink>(&fired)) blink = *b;
    }
    return model.ViewChanged();
  }

  tui::TextAreaBlink blink;
};

struct Situation {
  const char* name;
  void (*setUp)(ViewChangesTest&);
};

// Each entry's name becomes the suffix of its parameterised test's name.
const Situation kSituations[] = {
    {"menu", [](ViewChangesTest& t) { t.model.scr = screenMenu; }},
    {"settings", [](ViewChangesTest& t) { t.model.scr = screenSettings; }},
    {"chat_without_a_room", [](ViewChangesTest&) {}},
    {"chat_in_a_room", [](ViewChangesTest& t) { t.inRoom(); }},
    {"chat_someone_typing",
     [](ViewChangesTest& t) {
       t.inRoom();
       t.model.typingUsers["bob"] = t.now;
     }},
    {"chat_a_typing_mark_expiring",
     [](ViewChangesTest& t) {
       t.inRoom();
       // Older than the 3-second expiry, so a spinner tick removes it and the screen changes.
       t.model.typingUsers["bob"] = t.now - 3500ms;
     }},
    {"chat_footer_focused",
     [](ViewChangesTest& t) {
       t.inRoom();
       t.model.focus = focusFooter;
     }},
    {"create_room_form",
     [](ViewChangesTest& t) {
       t.inRoom();
       t.model.md = modeCreateRoom;
     }},
};

class EveryTick : public ViewChangesTest, public ::testing::WithParamInterface<Situation> {};

TEST_P(EveryTick, ThatChangesTheScreenIsReported) {
  GetParam().setUp(*this);
  for (Tick tick : kTicks) {
    // Twice, so that both blink phases are seen.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(::testing::Message()
                   << "tick " << static_cast<int>(tick) << ", round " << round);
      const std::string before = model.View();
      const bool changed = deliver(tick);
      // Calling a still screen a change is allowed; only a changed screen reported as unchanged
      // fails.
      EXPECT_TRUE(changed || model.View() == before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, EveryTick, ::testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.name); });

// On the menu no tick draws anything; in a room only the input cursor does, until someone types
// and the spinner shows.
TEST_F(ViewChangesTest, IdleMenuAndChatScreenTicksDrawNothing) {
  model.scr = screenMenu;
  for (Tick tick : kTicks) EXPECT_FALSE(deliver(tick)) << static_cast<int>(tick);
  model.scr = screenChat;
  inRoom();
  EXPECT_FALSE(deliver(Tick::spinner));
  EXPECT_FALSE(deliver(Tick::fieldCursor));
  EXPECT_TRUE(deliver(Tick::inputCursor));  // the input's cursor is the one thing that blinks
  model.typingUsers["bob"] = now;
  EXPECT_TRUE(deliver(Tick::spinner));
}

TEST_F(ViewChangesTest, EveryOtherEventCountsAsAChange) {
  model.scr = screenMenu;
  // This tick reports no change on the menu, so the true read after it comes from the key.
  deliver(Tick::spinner);
  model.Update(key("x"));
  EXPECT_TRUE(model.ViewChanged());
  deliver(Tick::spinner);
  model.Update(serverMsg{message("ping"), conn});
  EXPECT_TRUE(model.ViewChanged());
}

}  // namespace
}  // namespace plumo::chat_test
