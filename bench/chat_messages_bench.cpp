// One received room message handled and the next frame drawn, with a short and a very long
// message list behind it: the cost must follow what changed and what is visible, not the
// length of the list.
#include <benchmark/benchmark.h>

#include <string>

#include "app/model.hpp"

namespace {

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

void BM_ReceiveAndDraw(benchmark::State& state) {
  plumo::Model model(plumo::Services{});
  model.Update(plumo::tui::WindowSizeEvent{120, 40});
  model.scr = plumo::screenChat;
  model.login = "me";
  model.display = "Я";
  model.currentRoom = "Общий";
  int64_t id = 1;
  for (; id <= state.range(0); ++id) model.onRoomMsg(roomMessage(id));
  for (auto _ : state) {
    model.onRoomMsg(roomMessage(id++));
    benchmark::DoNotOptimize(model.View());
  }
  state.counters["entries"] = static_cast<double>(model.messages.size());
  state.counters["lines"] = static_cast<double>(model.msgViewport.totalLineCount());
}
// A fixed number of iterations, so that the short list stays short while it is measured.
BENCHMARK(BM_ReceiveAndDraw)
    ->Arg(100)
    ->Arg(100000)
    ->Iterations(300)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
