#pragma once

#include <functional>
#include <memory>

namespace plumo::tui {

// Threads for commands that may block (a wait for the next server message blocks for as
// long as the connection lives). A job goes to an idle worker when there is one, otherwise
// to a new thread, so a blocked job never holds up another; idle workers wait for the next
// job rather than end.
//
// Workers are detached. Destroying the pool lets idle workers end and drops jobs that have
// not started; a job still running is abandoned: it finishes on its own thread (or never,
// if it blocks for ever) without holding up the exit. Whatever a job touches must therefore
// be owned by the job itself (captured by value or shared), never borrowed from the caller.
class WorkerPool {
 public:
  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace plumo::tui
