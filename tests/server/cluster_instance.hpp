#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/chat_service.hpp"
#include "core/cluster.hpp"
#include "core/storage.hpp"
#include "protocol/stream_decoder.hpp"
#include "support/temp_dir.hpp"

namespace plumo::server::testing {

// A connection as the chat rules see it, recording what it is sent.
class RecordingTransport final : public Transport {
 public:
  void deliver(std::shared_ptr<const std::string> frame) override {
    decoder_.feed(*frame);
    while (auto msg = decoder_.next()) received.push_back(std::move(*msg));
  }
  void hangUp() override { closed = true; }
  void disconnect() override { closed = true; }
  void holdInput(bool held) override { inputHeld = held; }
  void loggedIn() override {}
  const std::string& peerAddress() const override { return address_; }

  std::vector<protocol::Message> received;
  bool closed = false;
  bool inputHeld = false;

 private:
  protocol::StreamDecoder decoder_;
  std::string address_ = "127.0.0.1";
};

// Work off the network thread runs at once; timers run only when the test says their time has
// come, so that nothing depends on the speed of the machine.
class SteppedRuntime final : public Runtime {
 public:
  void offload(std::function<void()> work, std::function<void()> done) override {
    work();
    done();
  }
  void after(std::chrono::milliseconds, std::function<void()> fn) override {
    timers_.push_back(std::move(fn));
  }
  // Runs every timer set so far.
  void fireTimers() {
    for (auto& fn : std::exchange(timers_, {})) fn();
  }

 private:
  std::vector<std::function<void()>> timers_;
};

// One server instance's chat rules on a shared PostgreSQL database, without the network
// layer: clients are recording transports, and the instance's events are fetched by pump().
class ClusterInstance {
 public:
  explicit ClusterInstance(const std::string& conninfo) {
    const StorageChoice choice{.dataDir = dataDir_.path().string(), .postgres = conninfo};
    std::string error;
    auto store = openChatStore(choice, error);
    std::shared_ptr<ChatStore> reader = store ? openChatStore(choice, error) : nullptr;
    auto cluster = reader ? joinCluster(choice, error) : std::nullopt;
    if (!cluster) throw std::runtime_error("instance did not start: " + error);
    service_.emplace(std::move(store), std::move(reader), std::move(*cluster), runtime_,
                     ServiceOptions{.outboxPath = (dataDir_.path() / "outbox.log").string()});
  }

  struct Session {
    std::shared_ptr<RecordingTransport> transport;
    ClientPtr client;
  };

  Session connect() {
    auto transport = std::make_shared<RecordingTransport>();
    return Session{transport, service_->connect(transport)};
  }
  void send(const Session& session, protocol::Message msg) {
    service_->receive(session.client, std::move(msg));
  }
  // Takes in the events that have arrived; true when there were any.
  bool pump(std::chrono::milliseconds wait) {
    pollfd socket{service_->bus().watchedSocket(), POLLIN, 0};
    if (::poll(&socket, 1, static_cast<int>(wait.count())) <= 0) return false;
    return service_->bus().receive();
  }
  ChatService& service() { return *service_; }
  SteppedRuntime& runtime() { return runtime_; }
  InstanceId id() { return service_->bus().instance(); }

 private:
  test_support::TempDir dataDir_{"plumo-cluster"};
  SteppedRuntime runtime_;
  std::optional<ChatService> service_;
};

}  // namespace plumo::server::testing
