/*
 * Keeps presence in the shared sessions table. Changes write only rows whose instance_id is this
 * instance. Questions read the live_sessions view, so sessions of instances missing from
 * live_instances stop counting before sweep() deletes them. Every statement runs on the shared
 * connection with its values sent as parameters.
 */
#include "core/pg_presence.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace plumo::server {

namespace {

// Matches sessions whose instance is no longer in live_instances. sweep() deletes by this
// condition.
constexpr std::string_view kDeadInstances = "instance_id NOT IN (SELECT id FROM live_instances)";

// Room 0 stands for no room and goes as NULL. enter() casts the parameter through text to bigint,
// so both a number and NULL fit.
PgParam roomOrNull(RoomId room) {
  return room == 0 ? PgParam::textOrNull({}) : PgParam(room);
}

}  // namespace

// The key lets one claim through when two instances try at once.
bool PgPresence::claim(const UserRecord& user) {
  // DO NOTHING returns no row when the user already has a session, so count() is 1 only for the
  // claim that inserted.
  return db_->run(
                "INSERT INTO sessions(user_id, instance_id) VALUES($1, $2) "
                "ON CONFLICT (user_id) DO NOTHING RETURNING user_id",
                {user.id, instance_})
             .count() == 1;
}

void PgPresence::take(const UserRecord& user) {
  // Moves an existing session to this instance and resets room_id and entered, so the taken
  // session starts outside any room.
  db_->run(
      "INSERT INTO sessions(user_id, instance_id) VALUES($1, $2) ON CONFLICT (user_id) "
      "DO UPDATE SET instance_id = EXCLUDED.instance_id, room_id = NULL, entered = DEFAULT",
      {user.id, instance_});
}

void PgPresence::release(UserId user) {
  // The instance_id condition leaves alone a session that another instance has taken over since.
  db_->run("DELETE FROM sessions WHERE user_id = $1 AND instance_id = $2", {user, instance_});
}

void PgPresence::enter(UserId user, RoomId room) {
  // Resetting entered puts the user last in presentIn's order for the new room.
  db_->run(
      "UPDATE sessions SET room_id = $3::text::bigint, entered = DEFAULT "
      "WHERE user_id = $1 AND instance_id = $2",
      {user, instance_, roomOrNull(room)});
}

std::optional<InstanceId> PgPresence::holderOf(UserId user) {
  const PgRows rows = db_->run("SELECT instance_id FROM live_sessions WHERE user_id = $1", {user});
  // With one session per user at most, anything but one row means the user is offline or their
  // instance is dead.
  if (rows.count() != 1) return std::nullopt;
  return rows.integer(0, 0);
}

RoomId PgPresence::roomOf(UserId user) {
  // COALESCE turns a session outside any room into 0, and no row at all also gives 0.
  const PgRows rows =
      db_->run("SELECT COALESCE(room_id, 0) FROM live_sessions WHERE user_id = $1", {user});
  return rows.count() == 1 ? rows.integer(0, 0) : 0;
}

std::vector<PresentUser> PgPresence::presentIn(RoomId room) {
  const PgRows rows = db_->run(
      "SELECT u.id, u.login, u.display FROM live_sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.room_id = $1 ORDER BY s.entered",
      {room});
  std::vector<PresentUser> present;
  for (int i = 0; i < rows.count(); ++i) {
    present.push_back(PresentUser{rows.integer(i, 0), rows.text(i, 1), rows.text(i, 2)});
  }
  return present;
}

std::unordered_map<RoomId, std::int64_t> PgPresence::presentCounts() {
  const PgRows rows = db_->run(
      "SELECT room_id, COUNT(*) FROM live_sessions WHERE room_id IS NOT NULL GROUP BY room_id");
  std::unordered_map<RoomId, std::int64_t> counts;
  for (int i = 0; i < rows.count(); ++i) counts[rows.integer(i, 0)] = rows.integer(i, 1);
  return counts;
}

std::vector<UserId> PgPresence::onlineAmong(const std::vector<UserId>& users) {
  // An empty list returns at once, without a query.
  if (users.empty()) return {};
  // The ids travel as one array value made of numbers only.
  const PgRows rows =
      db_->run("SELECT user_id FROM live_sessions WHERE user_id = ANY($1::text::bigint[])",
               {fmt::format("{{{}}}", fmt::join(users, ","))});
  std::vector<UserId> online;
  for (int i = 0; i < rows.count(); ++i) online.push_back(rows.integer(i, 0));
  // The query has no ORDER BY, so the ids are sorted here.
  std::sort(online.begin(), online.end());
  return online;
}

std::vector<RoomId> PgPresence::sweep() {
  // Sessions go first, so their rooms are returned; the dead instances' rows follow.
  const PgRows left = db_->run(
      fmt::format("DELETE FROM sessions WHERE {} RETURNING COALESCE(room_id, 0)", kDeadInstances));
  db_->run("DELETE FROM instances WHERE id NOT IN (SELECT id FROM live_instances)");
  std::vector<RoomId> rooms;
  for (int i = 0; i < left.count(); ++i) {
    // Sessions outside any room name no room to announce again. For example, rows 5, 0, 5, 3 end
    // as {3, 5}.
    if (const RoomId room = left.integer(i, 0); room != 0) rooms.push_back(room);
  }
  std::sort(rooms.begin(), rooms.end());
  rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
  return rooms;
}

}  // namespace plumo::server
