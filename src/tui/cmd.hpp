#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace plumo::tui {

using Clock = std::chrono::steady_clock;

// What Update asks the runtime to do next. An empty Cmd does nothing.
//
// - run: a function run on a worker thread; the event it returns is delivered to Update.
//   It may block (a wait for the next server message does).
// - after: a one-shot timer; when it fires, the function is called on the loop thread with
//   the wall-clock time and its event delivered. Timers cost no thread.
// - batch: several commands started together.
// - quit: the runtime ends the loop after the current event.
// - bell: the terminal's bell.
// - notify: a desktop notification through the terminal, where it supports one; the title
//   and the body are cleaned of control characters on the way.
template <class Event>
class Cmd {
 public:
  using Task = std::function<Event()>;
  using TimerFn = std::function<Event(std::chrono::system_clock::time_point)>;

  struct Run {
    Task task;
  };
  struct After {
    Clock::duration delay;
    TimerFn fire;
  };
  struct Batch {
    std::vector<Cmd> cmds;
  };
  struct Quit {};
  struct Bell {};
  struct Notify {
    std::string title;
    std::string body;
  };

  Cmd() = default;

  static Cmd run(Task task) { return Cmd(Run{std::move(task)}); }
  static Cmd after(Clock::duration delay, TimerFn fire) {
    return Cmd(After{delay, std::move(fire)});
  }
  static Cmd quit() { return Cmd(Quit{}); }
  static Cmd bell() { return Cmd(Bell{}); }
  static Cmd notify(std::string title, std::string body) {
    return Cmd(Notify{std::move(title), std::move(body)});
  }
  static Cmd batch(std::vector<Cmd> cmds) {
    std::erase_if(cmds, [](const Cmd& c) { return c.empty(); });
    if (cmds.empty()) return Cmd();
    if (cmds.size() == 1) return std::move(cmds.front());
    return Cmd(Batch{std::move(cmds)});
  }

  bool empty() const { return std::holds_alternative<std::monostate>(kind_); }
  explicit operator bool() const { return !empty(); }

  const std::variant<std::monostate, Run, After, Batch, Quit, Bell, Notify>& kind() const {
    return kind_;
  }

  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind_);
  }

 private:
  template <class K>
  explicit Cmd(K k) : kind_(std::move(k)) {}

  std::variant<std::monostate, Run, After, Batch, Quit, Bell, Notify> kind_;
};

}  // namespace plumo::tui
