/*
 * Converts between history file text and the two maps History keeps. The top-level object has
 * "data" (room name to a list of lines) and "myRooms" (room name to an entry object). Decoding is
 * lenient: members are matched without regard to letter case, and values of the wrong kind are
 * skipped. Encoding always writes both members through IndentedJsonWriter and adds a "password"
 * member only for the rooms it is given one for.
 */
#include "store/history_format.hpp"

#include "store/json_reader.hpp"
#include "store/json_writer.hpp"

namespace plumo::store {

namespace {

std::optional<std::vector<std::string>> decodeLines(const Json& value) {
  // A null member gives an empty list, so the room still gets a data entry. Any other non-array
  // kind gives none, and the room is skipped.
  if (value.is_null()) return std::vector<std::string>{};
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> lines;
  for (const auto& line : value) {
    // Non-string items are dropped: ["a", 1, "b"] gives ["a", "b"].
    if (line.is_string()) lines.push_back(line.get<std::string>());
  }
  return lines;
}

RoomEntry decodeEntry(const Json& object) {
  RoomEntry e;
  // Each member is tested against all six fields. Fields with no member, or a member of the wrong
  // kind, keep their defaults, and a later case variant of a key overwrites an earlier one.
  for (const auto& [key, value] : object.items()) {
    if (keyIs(key, "name")) readInto(value, e.Name);
    if (keyIs(key, "password")) readInto(value, e.Password);
    if (keyIs(key, "hasPassword")) readInto(value, e.HasPassword);
    if (keyIs(key, "isAdmin")) readInto(value, e.IsAdmin);
    if (keyIs(key, "isModerator")) readInto(value, e.IsModerator);
    if (keyIs(key, "closed")) readInto(value, e.Closed);
  }
  return e;
}

void decodeData(const Json& object, History::RoomLines& data) {
  if (!object.is_object()) return;
  for (const auto& [room, value] : object.items()) {
    if (auto lines = decodeLines(value)) data[room] = std::move(*lines);
  }
}

void decodeRooms(const Json& object, History::RoomMap& rooms) {
  if (!object.is_object()) return;
  for (const auto& [room, value] : object.items()) {
    // Room keys are taken exactly as spelled in the file. Entries that are not objects are
    // skipped.
    if (value.is_object()) rooms[room] = decodeEntry(value);
  }
}

void writeFlag(IndentedJsonWriter& out, std::string_view key, bool value) {
  // Only true flags are written. Decoding leaves absent flags false, so a round trip keeps every
  // flag.
  if (!value) return;
  out.key(key);
  out.boolean(true);
}

void encodeEntry(IndentedJsonWriter& out, const RoomEntry& e, const std::string* password) {
  out.beginObject();
  out.key("name");
  out.string(e.Name);
  if (password != nullptr) {
    out.key("password");
    out.string(*password);
  }
  writeFlag(out, "hasPassword", e.HasPassword);
  writeFlag(out, "isAdmin", e.IsAdmin);
  writeFlag(out, "isModerator", e.IsModerator);
  writeFlag(out, "closed", e.Closed);
  out.endObject();
}

}  // namespace

HistoryContent decodeHistory(std::string_view fileText) {
  HistoryContent content;
  auto json = parseJson(fileText);
  if (!json || !json->is_object()) return content;
  // Because keyIs ignores case, both "data" and "DATA" feed content.data, and the later one
  // overwrites rooms they share.
  for (const auto& [key, value] : json->items()) {
    if (keyIs(key, "data")) decodeData(value, content.data);
    if (keyIs(key, "myRooms")) decodeRooms(value, content.myRooms);
  }
  return content;
}

std::string encodeHistory(const History::RoomLines& data, const History::RoomMap& myRooms,
                          const std::map<std::string, std::string>& unmovedPasswords) {
  IndentedJsonWriter out;
  out.beginObject();
  out.key("data");
  out.beginObject();
  for (const auto& [room, lines] : data) {
    out.key(room);
    out.beginArray();
    for (const auto& line : lines) out.string(line);
    out.endArray();
  }
  out.endObject();
  out.key("myRooms");
  out.beginObject();
  for (const auto& [room, entry] : myRooms) {
    // The unmoved password is looked up by the same map key as the entry. Rooms without one get no
    // "password" member.
    auto unmoved = unmovedPasswords.find(room);
    out.key(room);
    encodeEntry(out, entry, unmoved == unmovedPasswords.end() ? nullptr : &unmoved->second);
  }
  out.endObject();
  out.endObject();
  return out.take();
}

}  // namespace plumo::store
