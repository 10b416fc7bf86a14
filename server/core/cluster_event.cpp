/*
 * Turns cluster events into compact JSON text and back. One table maps kinds to short names in
 * both directions, and two tables of member pointers map the number and text fields to short keys.
 * Encoder and decoder share these tables, so they stay in step. Decoding rejects text that is not
 * an object with a known kind, or one where a present field has the wrong type; absent fields keep
 * their defaults.
 */
#include "core/cluster_event.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace plumo::server {

namespace {

using Kind = ClusterEvent::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 14> kKindNames{{
    {Kind::roomMessage, "room_msg"},
    {Kind::directMessage, "direct_msg"},
    {Kind::typing, "typing"},
    {Kind::members, "members"},
    {Kind::kicked, "kicked"},
    {Kind::renamed, "renamed"},
    {Kind::closed, "closed"},
    {Kind::opened, "opened"},
    {Kind::passwordSet, "password_set"},
    {Kind::passwordCleared, "password_cleared"},
    {Kind::deleted, "deleted"},
    {Kind::probe, "probe"},
    {Kind::alive, "alive"},
    {Kind::takeover, "takeover"},
}};

// A linear scan over the fourteen entries; a kind missing from the table gets an empty name.
std::string_view kindName(Kind kind) {
  for (const auto& [known, name] : kKindNames) {
    if (known == kind) return name;
  }
  return {};
}

std::optional<Kind> kindNamed(std::string_view name) {
  for (const auto& [kind, known] : kKindNames) {
    if (known == name) return kind;
  }
  return std::nullopt;
}

// The fields besides the kind and the sender, as the encoder writes and the decoder reads them.
constexpr std::array<std::pair<const char*, std::int64_t ClusterEvent::*>, 5> kNumberFields{{
    {"t", &ClusterEvent::to},
    {"r", &ClusterEvent::room},
    {"m", &ClusterEvent::message},
    {"u", &ClusterEvent::user},
    {"p", &ClusterEvent::peer},
}};
constexpr std::array<std::pair<const char*, std::string ClusterEvent::*>, 2> kTextFields{{
    {"n", &ClusterEvent::name},
    {"nn", &ClusterEvent::newName},
}};

}  // namespace

// Fields at their defaults are left out: most events carry two or three numbers.
std::string encodeClusterEvent(const ClusterEvent& event) {
  // Kind and sender are always written. For example, a members event for room 7 from instance 2
  // encodes as {"f":2,"k":"members","r":7}, with keys in sorted order.
  nlohmann::json json{{"k", kindName(event.kind)}, {"f", event.from}};
  for (const auto& [key, field] : kNumberFields) {
    // Leaving out zeros loses nothing, since every number field defaults to 0 when decoded.
    if (event.*field != 0) json[key] = event.*field;
  }
  for (const auto& [key, field] : kTextFields) {
    if (!(event.*field).empty()) json[key] = event.*field;
  }
  // No indentation, and invalid UTF-8 in a name is replaced instead of throwing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ClusterEvent> decodeClusterEvent(std::string_view text) {
  // With exceptions off, bad text yields a discarded value, which the object check below rejects.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto kindField = json.find("k");
  if (kindField == json.end() || !kindField->is_string()) return std::nullopt;
  const auto kind = kindNamed(kindField->get<std::string>());
  if (!kind) return std::nullopt;
  ClusterEvent event{.kind = *kind};
  bool wellFormed = true;
  auto number = [&](const char* key, std::int64_t& into) {
    const auto field = json.find(key);
    if (field == json.end()) return;
    // A non-integer value such as 7.5 or "7" marks the event malformed rather than being skipped.
    if (field->is_number_integer()) {
      into = field->get<std::int64_t>();
    } else {
      wellFormed = false;
    }
  };
  auto string = [&](const char* key, std::string& into) {
    const auto field = json.find(key);
    if (field == json.end()) return;
    if (field->is_string()) {
      into = field->get<std::string>();
    } else {
      wellFormed = false;
    }
  };
  number("f", event.from);
  for (const auto& [key, field] : kNumberFields) number(key, event.*field);
  for (const auto& [key, field] : kTextFields) string(key, event.*field);
  // A single bad field rejects the whole event.
  if (!wellFormed) return std::nullopt;
  return event;
}

}  // namespace plumo::server
