/*
 * Converts between profile file text and LocalProfile. Members are matched without regard to
 * letter case, unknown members are ignored, and the password is written only as the unmoved old
 * value passed in.
 */
#include "store/profile_format.hpp"

#include "store/json_reader.hpp"
#include "store/json_writer.hpp"

namespace plumo::store {

namespace {

void readMember(std::string_view key, const Json& value, LocalProfile& p) {
  // The first field whose name matches takes the value, provided the value has the right kind.
  for (auto [name, field] : {std::pair{"id", &p.ID},
                             {"login", &p.Login},
                             {"displayName", &p.DisplayName},
                             {"email", &p.Email},
                             {"passwordPlain", &p.PasswordPlain},
                             {"passwordHash", &p.PasswordHash},
                             {"server", &p.Server}}) {
    if (keyIs(key, name)) return readInto(value, *field);
  }
}

void writeString(IndentedJsonWriter& out, std::string_view key, std::string_view value) {
  out.key(key);
  out.string(value);
}

void writeUnlessEmpty(IndentedJsonWriter& out, std::string_view key, std::string_view value) {
  if (!value.empty()) writeString(out, key, value);
}

}  // namespace

std::optional<LocalProfile> decodeProfile(std::string_view fileText) {
  auto json = parseJson(fileText);
  if (!json || !json->is_object()) return std::nullopt;
  LocalProfile profile;
  // Members are read in file order, so of two keys that differ only in case, the later one wins.
  for (const auto& [key, value] : json->items()) readMember(key, value, profile);
  return profile;
}

std::string encodeProfile(const LocalProfile& profile, std::string_view unmovedPassword) {
  IndentedJsonWriter out;
  out.beginObject();
  // "id", "login", "displayName" and "server" are always written, even when empty. "email" and
  // "passwordHash" are written only when non-empty.
  writeString(out, "id", profile.ID);
  writeString(out, "login", profile.Login);
  writeString(out, "displayName", profile.DisplayName);
  writeUnlessEmpty(out, "email", profile.Email);
  // profile.PasswordPlain is never written; only the unmoved value reaches the file.
  writeUnlessEmpty(out, "passwordPlain", unmovedPassword);
  writeUnlessEmpty(out, "passwordHash", profile.PasswordHash);
  writeString(out, "server", profile.Server);
  out.endObject();
  return out.take();
}

}  // namespace plumo::store
