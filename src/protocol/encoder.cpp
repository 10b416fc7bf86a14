/*
 * Serialises a Message into one JSON line by walking the field table that wireFields gives for
 * each record type. Each entry pairs a key with a member pointer held in a variant; std::visit
 * reads the member, and appendValue picks a writer by the member's type. A vector field recurses
 * through appendRecord, so list elements must themselves be records with a field table.
 */
#include "protocol/encoder.hpp"

#include <fmt/format.h>

#include "protocol/wire_fields.hpp"
#include "text/json_escape.hpp"

namespace plumo::protocol {

namespace {

void appendValue(std::string& out, const std::string& s) {
  text::appendJsonString(out, s);
}
void appendValue(std::string& out, bool b) {
  out += b ? "true" : "false";
}
void appendValue(std::string& out, std::int64_t n) {
  fmt::format_to(std::back_inserter(out), "{}", n);
}

// Declared ahead because appendRecord and the vector overload of appendValue call each other.
template <class Record>
void appendRecord(std::string& out, const Record& record);

template <class Element>
void appendValue(std::string& out, const std::vector<Element>& list) {
  out.push_back('[');
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.push_back(',');
    appendRecord(out, list[i]);
  }
  out.push_back(']');
}

// For example, false, 0, "" and an empty list all count as empty.
template <class T>
bool isEmpty(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return value == 0;
  } else {
    return value.empty();
  }
}

template <class Record>
void appendRecord(std::string& out, const Record& record) {
  out.push_back('{');
  bool first = true;
  for (const auto& field : wireFields<Record>()) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          // An empty value is skipped unless its field is marked alwaysWritten.
          if (!field.alwaysWritten && isEmpty(value)) return;
          // Commas go only between fields actually written, so a record with every field empty
          // encodes as "{}".
          if (!first) out.push_back(',');
          first = false;
          out.push_back('"');
          out += field.key;
          out += "\":";
          appendValue(out, value);
        },
        field.member);
  }
  out.push_back('}');
}

}  // namespace

std::string encode(const Message& msg) {
  std::string out;
  appendRecord(out, msg);
  out.push_back('\n');
  return out;
}

}  // namespace plumo::protocol
