// The chat screen with a short and a very long message list behind it: one received room
// message handled and the next frame drawn, one page scrolled at the top of the list, a
// resize that re-wraps the list, and the frame an idle screen redraws when the input cursor
// blinks. The cost must follow what
// changed and what is visible, not the length of the list.
#include <benchmark/benchmark.h>

#include <string>

#include "app/model.hpp"
#include "ratio_reporter.hpp"
#include "tui/renderer.hpp"

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;

plumo::protocol::Message roomMessage(int64_t id) {
  plumo::protocol::Message m;
  m.Type = "room_msg";
  m.From = "user" + std::to_string(id % 7);
  m.Display = "Пользователь " + std::to_string(id % 7);
  m.Room = "Общий";
  m.Text = id % 2 ? "Привет всем! Кто сегодня идёт на встречу? :-)"
                  : "Напомню: релиз в пятницу, заморозка кода в четверг в 18:00, не забудьте.";
  m.Time = "2024-05-01T12:34:56Z";
  m.MsgID = id;
  return m;
}

plumo::tui::KeyEvent key(std::string name) {
  return plumo::tui::KeyEvent{std::move(name), "", false, false};
}

// A model on the chat screen in a room whose list holds `entries` received messages.
struct ChatScreen {
  plumo::Model model{plumo::Services{}};
  int64_t nextId = 1;

  explicit ChatScreen(int64_t entries) {
    model.Update(plumo::tui::WindowSizeEvent{kWidth, kHeight});
    model.scr = plumo::screenChat;
    model.login = "me";
    model.display = "Я";
    model.currentRoom = "Общий";
    for (; nextId <= entries; ++nextId) model.onRoomMsg(roomMessage(nextId));
  }
};

void BM_ReceiveAndDraw(benchmark::State& state) {
  ChatScreen chat(state.range(0));
  for (auto _ : state) {
    chat.model.onRoomMsg(roomMessage(chat.nextId++));
    benchmark::DoNotOptimize(chat.model.View());
  }
  state.counters["entries"] = static_cast<double>(chat.model.messages.size());
}
// A fixed number of iterations, so that the short list stays short while it is measured.
BENCHMARK(BM_ReceiveAndDraw)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(300)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

// PageDown from the top, then PageUp back to it, one page and one frame per iteration.
void BM_ScrollPageAtTop(benchmark::State& state) {
  ChatScreen chat(state.range(0));
  chat.model.Update(key("ctrl+home"));
  for (auto _ : state) {
    const bool atTop = chat.model.msgViewport.atTop(chat.model.messages);
    chat.model.Update(key(atTop ? "pgdown" : "pgup"));
    benchmark::DoNotOptimize(chat.model.View());
  }
  if (chat.model.msgViewport.topEntry(chat.model.messages) >
      static_cast<std::size_t>(chat.model.msgViewport.height())) {
    state.SkipWithError("the view left the top of the list");
  }
}
BENCHMARK(BM_ScrollPageAtTop)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The window switched between two sizes, each followed by its frame: every entry drawn is
// wrapped anew for the new width. Once at the bottom, once scrolled up into the middle of the list.
// The target: at most 100 ms with 100,000 entries.
void BM_ResizeAndDraw(benchmark::State& state) {
  ChatScreen chat(state.range(0));
  if (state.range(1) != 0) {
    chat.model.Update(key("ctrl+home"));
    for (int i = 0; i < 20; ++i) chat.model.Update(key("pgdown"));
  }
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    chat.model.Update(wide ? plumo::tui::WindowSizeEvent{kWidth, kHeight}
                           : plumo::tui::WindowSizeEvent{80, 24});
    benchmark::DoNotOptimize(chat.model.View());
  }
}
BENCHMARK(BM_ResizeAndDraw)
    ->ArgNames({"entries", "scrolled"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// One second of an idle chat screen as the runtime lives it: five spinner ticks and about two
// blinks of each cursor timer, each followed by a frame when the event changed what is drawn.
// Compare the time per iteration with one second of one core.
void BM_IdleSecond(benchmark::State& state) {
  using plumo::Event;
  ChatScreen chat(state.range(0));
  plumo::tui::Renderer renderer;
  renderer.resize(kWidth, kHeight);
  renderer.render(chat.model.View());
  plumo::tui::TextAreaBlink blink = chat.model.input.focus()->event;
  std::size_t bytes = 0;
  auto step = [&](Event event) {
    plumo::Cmd next = chat.model.Update(std::move(event));
    if (const auto* after = next.as<plumo::Cmd::After>()) {
      Event fired = after->fire(plumo::WallClock::now());
      if (auto* b = std::get_if<plumo::tui::TextAreaBlink>(&fired)) blink = *b;
    }
    if (chat.model.ViewChanged()) bytes += renderer.render(chat.model.View()).size();
  };
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) step(plumo::spinnerTickMsg{});
    for (int i = 0; i < 2; ++i) {
      step(plumo::cursorBlinkMsg{});
      step(blink);
    }
  }
  state.counters["bytes_per_second"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleSecond)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The target: a message with 100,000 entries behind it costs at most 1.5 times as much as one
// with 100.
int main(int argc, char** argv) {
  const std::string receive = "BM_ReceiveAndDraw/";
  const std::string median = "/iterations:300/repeats:3_median";
  return plumo::bench::runWithRatios(
      argc, argv,
      {{"receive and draw, 100,000 entries / 100 entries (median CPU time)",
        receive + "100000" + median, receive + "100" + median},
       {"receive and draw, 10,000 entries / 100 entries (median CPU time)",
        receive + "10000" + median, receive + "100" + median}});
}
