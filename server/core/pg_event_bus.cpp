#include "core/pg_event_bus.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/log.hpp"

namespace plumo::server {

namespace {

constexpr std::string_view kChannel = "plumo_events";
// The database refuses longer payloads.
constexpr std::size_t kMaxPayloadBytes = 7999;

}  // namespace

std::unique_ptr<PgEventBus> PgEventBus::open(const std::string& conninfo,
                                             std::shared_ptr<PgConnection> publisher,
                                             std::string& error) {
  std::unique_ptr<PgEventBus> bus(new PgEventBus(conninfo, std::move(publisher)));
  if (!bus->listen(error)) return nullptr;
  return bus;
}

PgEventBus::~PgEventBus() {
  if (instance_ != 0) publisher_->run("DELETE FROM instances WHERE id = $1", {instance_});
}

// The instance is registered with the listening connection's own process id and start time,
// which the database lists for as long as that connection lives. A connection opened again
// after a loss registers again under the same id.
bool PgEventBus::listen(std::string& error) {
  auto listener = PgConnection::open(conninfo_, error);
  if (!listener) return false;
  if (!listener->run(fmt::format("LISTEN {}", kChannel)).ok()) {
    error = "cannot listen for the other instances' events";
    return false;
  }
  // A process that is killed closes its connections at once; a machine that vanishes from the
  // network does not, and the database finds the connection dead within about ten seconds
  // instead of its default two hours. Unix-socket connections ignore these settings.
  listener->script(
      "SET tcp_keepalives_idle = 5; SET tcp_keepalives_interval = 2; "
      "SET tcp_keepalives_count = 3");
  constexpr std::string_view kOwnBackend =
      "SELECT pid, backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid()";
  const PgRows registered =
      instance_ == 0
          ? listener->run(fmt::format(
                "INSERT INTO instances(backend_pid, backend_start) {} RETURNING id", kOwnBackend))
          : listener->run(
                fmt::format("INSERT INTO instances(id, backend_pid, backend_start) "
                            "SELECT $1, a.pid, a.backend_start FROM ({}) a "
                            "ON CONFLICT (id) DO UPDATE SET backend_pid = "
                            "EXCLUDED.backend_pid, backend_start = EXCLUDED.backend_start "
                            "RETURNING id",
                            kOwnBackend),
                {instance_});
  if (registered.count() != 1) {
    error = "cannot register this instance";
    return false;
  }
  instance_ = registered.integer(0, 0);
  listener_ = std::move(listener);
  return true;
}

void PgEventBus::publish(std::vector<ClusterEvent> events) {
  std::vector<std::string> payloads;
  for (ClusterEvent& event : events) {
    event.from = instance_;
    std::string payload = encodeClusterEvent(event);
    if (payload.size() > kMaxPayloadBytes) {
      serverLogf("[cluster] an event of {} bytes is too long to publish", payload.size());
      continue;
    }
    payloads.push_back(std::move(payload));
  }
  if (payloads.size() == 1) {
    publisher_->run("SELECT pg_notify($1, $2)", {kChannel, payloads.front()});
  } else if (!payloads.empty()) {
    // One statement for all: they go out together, in this order. Encoded events hold no line
    // break of their own.
    publisher_->run("SELECT pg_notify($1, payload) FROM regexp_split_to_table($2, E'\\n') payload",
                    {kChannel, fmt::format("{}", fmt::join(payloads, "\n"))});
  }
}

// Ids are drawn in the order inserts run, notifications go out in the order transactions
// commit: under a lock on the room's row, both orders are the same. The event is completed with
// the new id inside the statement.
std::optional<std::int64_t> PgEventBus::addRoomMessage(ChatStore&, ClusterEvent event,
                                                       const UserRecord& author,
                                                       std::string_view text,
                                                       std::string_view time) {
  event.from = instance_;
  event.message = 0;
  const PgRows rows = publisher_->run(
      "WITH room AS (SELECT id FROM rooms WHERE id = $1 FOR NO KEY UPDATE), "
      "added AS (INSERT INTO messages(room_id, from_login, display, text, time) "
      "SELECT id, $2, $3, $4, $5 FROM room RETURNING id) "
      "SELECT id, pg_notify($6, ($7::jsonb || jsonb_build_object('m', id))::text) FROM added",
      {event.room, author.login, author.display, text, time, kChannel, encodeClusterEvent(event)});
  if (rows.count() != 1) return std::nullopt;
  return rows.integer(0, 0);
}

int PgEventBus::watchedSocket() const {
  return listener_ ? listener_->socket() : -1;
}

bool PgEventBus::receive() {
  if (!listener_) return false;
  bool lost = false;
  for (const std::string& payload : listener_->notifications(lost)) {
    if (const auto event = decodeClusterEvent(payload)) {
      hand(*event);
    } else {
      serverLogf("[cluster] an event that is not one was ignored ({} bytes)", payload.size());
    }
  }
  if (lost) {
    serverLog("[cluster] the connection that brings the other instances' events was lost");
    listener_.reset();
  }
  return !lost;
}

bool PgEventBus::reopen() {
  std::string error;
  if (!listen(error)) {
    serverLogf("[cluster] cannot listen again: {}", error);
    return false;
  }
  serverLog("[cluster] listening again");
  return true;
}

}  // namespace plumo::server
