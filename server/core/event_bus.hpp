#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cluster_event.hpp"

namespace plumo::server {

// How the instances sharing a database tell each other what their clients must hear. Every
// event published comes back to every instance, the publishing one included, and each hands it
// to its own clients only then: all instances see the events in one order.
class EventBus {
 public:
  using Sink = std::function<void(const ClusterEvent&)>;

  virtual ~EventBus() = default;

  // This instance's id, which events carry as their origin and address.
  virtual InstanceId instance() const = 0;
  // Sends the events to every instance (they are stamped with this instance as their origin).
  virtual void publish(std::vector<ClusterEvent> events) = 0;
  void publish(ClusterEvent event) { publish(std::vector{std::move(event)}); }
  // Stores a room message and publishes `event` with its id: the room's messages reach every
  // instance in the order of their ids. Nothing when it was not stored.
  virtual std::optional<std::int64_t> addRoomMessage(ChatStore& store, ClusterEvent event,
                                                     const UserRecord& author,
                                                     std::string_view text, std::string_view time) {
    const auto id = store.addRoomMessage(event.room, author, text, time);
    if (!id) return std::nullopt;
    event.message = *id;
    publish(std::move(event));
    return id;
  }

  // A descriptor that becomes readable when events are waiting for receive(); -1 when events
  // are handed over inside publish() and nothing needs watching.
  virtual int watchedSocket() const { return -1; }
  // Hands the events waiting to the sink; false when the connection that brings them is lost
  // (reopen() then tries to get it back).
  virtual bool receive() { return true; }
  virtual bool reopen() { return true; }

  // Where events arriving are handed, on the network thread.
  void deliverTo(Sink sink) { sink_ = std::move(sink); }

 protected:
  void hand(const ClusterEvent& event) {
    if (sink_) sink_(event);
  }

 private:
  Sink sink_;
};

// One instance alone: an event is handed straight back as it is published.
class LocalEventBus final : public EventBus {
 public:
  InstanceId instance() const override { return kSoleInstance; }
  void publish(std::vector<ClusterEvent> events) override {
    for (ClusterEvent& event : events) {
      event.from = instance();
      hand(event);
    }
  }
};

}  // namespace plumo::server
