/*
 * Thin helpers over nlohmann::json for reading the store's files: parsing without exceptions, key
 * matching without regard to letter case, and field reads that check the value's kind.
 */
#include "store/json_reader.hpp"

#include "text/case.hpp"

namespace plumo::store {

std::optional<Json> parseJson(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value instead of throwing.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool keyIs(std::string_view key, std::string_view field) {
  return text::equalFold(key, field);
}

void readInto(const Json& value, std::string& field) {
  if (value.is_string()) field = value.get_ref<const std::string&>();
}

void readInto(const Json& value, bool& field) {
  if (value.is_boolean()) field = value.get<bool>();
}

}  // namespace plumo::store
