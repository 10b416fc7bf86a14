#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace plumo::server {

// What the chat rules need from the event loop they run on.
class Runtime {
 public:
  virtual ~Runtime() = default;

  // Runs `work` on a worker thread (password hashing is slow on purpose), then `done` back on
  // the network thread.
  virtual void offload(std::function<void()> work, std::function<void()> done) = 0;
  // Runs `fn` on the network thread after `delay`; pending calls are dropped at shutdown.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// offload for work that computes a value: `done` receives it.
template <class Work, class Done>
void offloadValue(Runtime& runtime, Work work, Done done) {
  using Value = std::invoke_result_t<Work&>;
  auto result = std::make_shared<std::optional<Value>>();
  runtime.offload([result, work = std::move(work)]() mutable { result->emplace(work()); },
                  [result, done = std::move(done)]() mutable { done(std::move(**result)); });
}

}  // namespace plumo::server
