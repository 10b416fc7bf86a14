#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace plumo::store {

// Members keep the order of the file, so that of two keys differing only in letter case the
// later one wins.
using Json = nlohmann::ordered_json;

// None when the text is not one well-formed JSON value.
std::optional<Json> parseJson(std::string_view text);

// Keys of our files match their fields without regard to letter case.
bool keyIs(std::string_view key, std::string_view field);

// Take the member's value when it has the field's kind; a member of another kind (null
// included) leaves the field as it was.
void readInto(const Json& value, std::string& field);
void readInto(const Json& value, bool& field);

}  // namespace plumo::store
