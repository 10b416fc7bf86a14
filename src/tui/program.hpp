#pragma once

#include <chrono>
#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "tui/cmd.hpp"
#include "tui/key.hpp"
#include "tui/program_options.hpp"
#include "tui/program_session.hpp"
#include "tui/program_timers.hpp"
#include "tui/runtime_error.hpp"
#include "tui/worker_pool.hpp"
#include "tui/worker_results.hpp"

namespace plumo::tui {

// The model-update-view loop on a terminal.
//
// App provides:
//   using Event = std::variant<...>;   // constructible from KeyEvent and WindowSizeEvent
//   Cmd<Event> Init();
//   Cmd<Event> Update(Event);
//   std::string View();                // lines joined by "\n", SGR sequences allowed
//
// Init, Update and View run on the thread that calls run(). A run command executes on a
// worker thread and its event is delivered to Update later; timers fire on the loop thread.
// One WindowSizeEvent arrives before any key, and another after every resize. The runtime
// handles "ctrl+z" itself (suspends the program) and never passes it to Update.
//
// Events that are ready together (keys, worker results, due timers) are handled back to
// back, then View is called once; it is called at most once per frame interval and only
// after an event was handled, and only the cells that changed are written. An App may also
// provide `bool ViewChanged() const`, false after an Update that changed nothing View draws
// (an idle timer tick): such an event alone draws no frame.
//
// An App whose Event can hold a FocusEvent receives the terminal's focus reports (none
// arrive from a terminal that does not report focus); others never see them. An App may
// provide `std::string Title() const`: the window title, set whenever it changes and put
// back to the terminal's own on exit and while suspended.
//
// A run command still running when the loop ends is abandoned on its worker thread (see
// WorkerPool): it must own what it uses, and its event is dropped. A run command that
// throws ends the loop with the exception's text in the error.
// Only one Program may run at a time: it installs process-wide signal handlers.
template <class App>
class Program {
 public:
  using Event = typename App::Event;

  Program(App& app, ProgramOptions options) : app_(app), options_(options), session_(options_) {}

  // Runs until a quit command has been handled. The terminal is restored on every exit path.
  // Returns nullopt after a normal quit, else what ended it (for example the terminal closed).
  RuntimeResult run();

 private:
  RuntimeResult loop();
  RuntimeResult handleReady(SessionInput input);
  void handle(Event event);
  bool viewChanged() const;
  void updateTitle();
  void start(const Cmd<Event>& cmd);
  void startRun(typename Cmd<Event>::Task task);
  std::optional<Clock::time_point> nextWake() const;

  App& app_;
  ProgramOptions options_;
  ProgramSession session_;
  std::optional<WorkerPool> pool_;
  std::shared_ptr<WorkerResults<Event>> results_;
  ProgramTimers<Event> timers_;
  bool quit_ = false;
  bool dirty_ = false;
  Clock::time_point lastFrame_;
};

template <class App>
RuntimeResult Program<App>::run() {
  results_ = WorkerResults<Event>::create();
  if (!results_->valid()) return RuntimeError{Failure::eventChannel, ""};
  if (auto error = session_.open()) return error;
  pool_.emplace();
  RuntimeResult outcome;
  try {
    outcome = loop();
  } catch (const std::exception& e) {
    outcome = RuntimeError{Failure::loopThrew, e.what()};
  } catch (...) {
    outcome = RuntimeError{Failure::loopThrew, ""};
  }
  results_->close();
  session_.close();
  pool_.reset();
  timers_ = {};
  return outcome;
}

template <class App>
RuntimeResult Program<App>::loop() {
  quit_ = false;
  dirty_ = false;
  lastFrame_ = Clock::now() - options_.frameInterval;
  start(app_.Init());
  updateTitle();
  while (!quit_) {
    if (auto error = handleReady(session_.wait(results_->wake(), nextWake()))) return error;
    if (quit_) break;
    updateTitle();
    Clock::time_point now = Clock::now();
    if (dirty_ && now >= lastFrame_ + options_.frameInterval) {
      if (auto error = session_.draw(app_.View())) return error;
      lastFrame_ = now;
      dirty_ = false;
    }
  }
  return std::nullopt;
}

// Terminal events first, then worker results, then due timers; a quit drops the rest.
template <class App>
RuntimeResult Program<App>::handleReady(SessionInput input) {
  for (auto& event : input.events) {
    if (quit_) return std::nullopt;
    if (auto* focus = std::get_if<FocusEvent>(&event)) {
      if constexpr (std::is_constructible_v<Event, FocusEvent>) handle(Event(*focus));
      continue;
    }
    std::visit(
        [this](auto& e) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, FocusEvent>) {
            handle(Event(std::move(e)));
          }
        },
        event);
  }
  if (input.error) return input.error;
  for (auto& event : results_->takeEvents()) {
    if (quit_) return std::nullopt;
    handle(std::move(event));
  }
  if (auto error = results_->error()) return error;
  for (auto& fire : timers_.takeDue(Clock::now())) {
    if (quit_) return std::nullopt;
    handle(fire(std::chrono::system_clock::now()));
  }
  return std::nullopt;
}

template <class App>
void Program<App>::handle(Event event) {
  start(app_.Update(std::move(event)));
  dirty_ = dirty_ || viewChanged();
}

template <class App>
bool Program<App>::viewChanged() const {
  if constexpr (requires(const App& app) {
                  { app.ViewChanged() } -> std::convertible_to<bool>;
                }) {
    return app_.ViewChanged();
  } else {
    return true;
  }
}

template <class App>
void Program<App>::start(const Cmd<Event>& cmd) {
  using C = Cmd<Event>;
  if (auto* run = cmd.template as<typename C::Run>()) {
    startRun(run->task);
  } else if (auto* after = cmd.template as<typename C::After>()) {
    timers_.add(Clock::now() + after->delay, after->fire);
  } else if (auto* batch = cmd.template as<typename C::Batch>()) {
    for (const auto& each : batch->cmds) start(each);
  } else if (cmd.template as<typename C::Quit>()) {
    quit_ = true;
  } else if (cmd.template as<typename C::Bell>()) {
    session_.ring();
  } else if (auto* notify = cmd.template as<typename C::Notify>()) {
    session_.notify(notify->title, notify->body);
  }
}

template <class App>
void Program<App>::updateTitle() {
  if constexpr (requires(const App& app) {
                  { app.Title() } -> std::convertible_to<std::string>;
                }) {
    session_.setTitle(app_.Title());
  }
}

template <class App>
void Program<App>::startRun(typename Cmd<Event>::Task task) {
  pool_->submit([results = results_, task = std::move(task)] {
    try {
      results->push(task());
    } catch (const std::exception& e) {
      results->fail({Failure::taskThrew, e.what()});
    } catch (...) {
      results->fail({Failure::taskThrew, ""});
    }
  });
}

template <class App>
std::optional<Clock::time_point> Program<App>::nextWake() const {
  std::optional<Clock::time_point> wake = timers_.next();
  if (dirty_) {
    Clock::time_point frame = lastFrame_ + options_.frameInterval;
    if (!wake || frame < *wake) wake = frame;
  }
  return wake;
}

}  // namespace plumo::tui
