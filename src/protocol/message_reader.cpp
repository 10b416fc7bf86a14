/*
 * Decodes one JSON value into a Message by driving nlohmann's SAX parser with MessageHandler. The
 * handler keeps a stack of the records and lists still open, plus the slot chosen by the last key.
 * Each value event asks destination() where the value goes: nowhere, the message itself, a field,
 * or a new element of a list. Keys are looked up in the shared wire tables. If the parse stopped
 * on a number beyond a double's range, readMessage parses again a copy in which such numbers read
 * 0.0.
 */
#include "protocol/message_reader.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "protocol/clean_text.hpp"
#include "protocol/wire_fields.hpp"
#include "text/case.hpp"
#include "text/quote.hpp"

namespace plumo::protocol {

namespace {

using Json = nlohmann::json;

// One visitor made of several lambdas, each taking the variant alternatives its parameter accepts.
template <class... Fns>
struct Overloaded : Fns... {
  using Fns::operator()...;
};
template <class... Fns>
Overloaded(Fns...) -> Overloaded<Fns...>;

// Destinations of the next value.
struct Skip {};  // an unknown key's value, or anything inside it
struct Root {};  // the message itself
// A string field to be filled.
struct TextSlot {
  std::string* text;
  bool isMessageText;  // message texts keep their line breaks
};
// A list field whose value must be an array; `key` is the table spelling, used in error texts.
template <class Element>
struct ListField {
  std::vector<Element>* list;
  std::string_view key;
};
// An array being filled; each object or null inside it appends one element to `list`.
template <class Element>
struct ElementOf {
  std::vector<Element>* list;
  std::string_view key;
};

using Slot = std::variant<Skip, TextSlot, bool*, std::int64_t*, ListField<Message>,
                          ListField<Member>, ListField<RoomInfo>>;
using Destination =
    std::variant<Skip, Root, TextSlot, bool*, std::int64_t*, ListField<Message>, ListField<Member>,
                 ListField<RoomInfo>, ElementOf<Message>, ElementOf<Member>, ElementOf<RoomInfo>>;
// An object or a list being filled.
using Open = std::variant<Message*, Member*, RoomInfo*, ElementOf<Message>, ElementOf<Member>,
                          ElementOf<RoomInfo>>;

// Exact spelling is tried before a case-folded match, so "Text" still finds "text". An unknown key
// yields nullptr, and its value is then skipped.
template <class Record>
const WireField<Record>* findField(std::string_view key) {
  const auto& fields = wireFields<Record>();
  for (const auto& field : fields) {
    if (field.key == key) return &field;
  }
  for (const auto& field : fields) {
    if (text::equalFold(field.key, key)) return &field;
  }
  return nullptr;
}

// Chooses the slot by the member's type. Strings become TextSlot, bools and integers become raw
// pointers, and vectors become ListField of their element type. Only Message's "text" keeps its
// line breaks.
template <class Record>
Slot slotOf(Record& record, const WireField<Record>& field) {
  return std::visit(
      [&](auto member) -> Slot {
        auto* target = &(record.*member);
        using Target = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<Target, std::string>) {
          return TextSlot{target, std::is_same_v<Record, Message> && field.key == "text"};
        } else if constexpr (std::is_same_v<Target, bool> || std::is_same_v<Target, std::int64_t>) {
          return target;
        } else {
          return ListField<typename Target::value_type>{target, field.key};
        }
      },
      field.member);
}

// Fills a message from the events of nlohmann's SAX parser; returning false stops the parse.
class MessageHandler {
 public:
  // Moves the message out, so it is read once, after a successful parse.
  Message takeMessage() { return std::move(message_); }
  const std::string& error() const { return error_; }

  // In a list, null appends a default element: "memberList":[null] gives one empty Member. Under a
  // key, or as the whole value, it changes nothing, so a null message decodes to an empty one.
  bool null() {
    return std::visit(Overloaded{[]<class E>(ElementOf<E> element) {
                                   element.list->emplace_back();
                                   return true;
                                 },
                                 [](auto) { return true; }},  // the field stays as it is
                      destination());
  }

  bool boolean(bool value) { return assign(value); }
  bool number_integer(Json::number_integer_t value) { return assign(std::int64_t{value}); }

  // Non-negative integers arrive here. Above INT64_MAX, for example 9223372036854775808, the value
  // is refused unless it is being skipped.
  bool number_unsigned(Json::number_unsigned_t value) {
    constexpr auto kMax =
        static_cast<Json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
    if (value > kMax) return reject();
    return assign(static_cast<std::int64_t>(value));
  }

  // A fraction or exponent never fits an integer field.
  bool number_float(Json::number_float_t, const Json::string_t&) { return reject(); }
  bool binary(Json::binary_t&) { return reject(); }

  // A string at the root, in a list, or under a bool or number field is the wrong kind; under an
  // unknown key it is dropped.
  bool string(Json::string_t& value) {
    return std::visit(
        Overloaded{[](Skip) { return true; },
                   [&](TextSlot slot) {
                     cleanText(value, slot.isMessageText ? LineBreaks::Keep : LineBreaks::AsBlanks);
                     slot.text->assign(value);  // the parser keeps its buffer for the next token
                     return true;
                   },
                   [&](auto) { return wrongKind(); }},
        destination());
  }

  // An object inside a skipped value only deepens the skip. At the root it opens the message, and
  // in a list it appends and opens a new element. As the value of a field, as in "text":{}, it is
  // the wrong kind.
  bool start_object(std::size_t) {
    return std::visit(Overloaded{[&](Skip) { return ++skipDepth_, true; },
                                 [&](Root) { return open_.emplace_back(&message_), true; },
                                 [&]<class E>(ElementOf<E> element) {
                                   return open_.emplace_back(&element.list->emplace_back()), true;
                                 },
                                 [&](auto) { return wrongKind(); }},
                      destination());
  }

  // Only a list field takes an array. An array at the root or directly inside a list is the wrong
  // kind.
  bool start_array(std::size_t) {
    return std::visit(
        Overloaded{[&](Skip) { return ++skipDepth_, true; },
                   [&]<class E>(ListField<E> field) {
                     field.list->clear();  // a repeated key replaces the list
                     return open_.emplace_back(ElementOf<E>{field.list, field.key}), true;
                   },
                   [&](auto) { return wrongKind(); }},
        destination());
  }

  bool end_object() { return leave(); }
  bool end_array() { return leave(); }

  // Inside a skipped value, keys leave the slot alone. Each key replaces the slot, so a repeated
  // scalar key keeps its last value.
  bool key(Json::string_t& key) {
    if (skipDepth_ > 0) return true;
    slot_ =
        std::visit(Overloaded{[&]<class Record>(Record* record) { return lookUp(*record, key); },
                              [](auto) -> Slot { return Skip{}; }},
                   open_.back());
    return true;
  }

  // Returning false stops the parse. The error kind is recorded so readMessage can tell an
  // overflowing number from other faults.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    error_ = fmt::format("неверный JSON (байт {})", position);
    numberOverflow_ = error.id == kNumberOverflow;
    return false;
  }

  // The parser stopped at a number beyond the range of a double.
  bool numberOverflow() const { return numberOverflow_; }

 private:
  // Order matters: an open skip wins over everything, and with nothing open the value is the
  // message itself. Otherwise the innermost open entry decides: a record gives the slot of its
  // last key, and a list gives a new element.
  Destination destination() const {
    if (skipDepth_ > 0) return Skip{};
    if (open_.empty()) return Root{};
    return std::visit(Overloaded{[&](auto* /*record*/) {
                                   return std::visit([](auto slot) -> Destination { return slot; },
                                                     slot_);
                                 },
                                 [](auto element) -> Destination { return element; }},
                      open_.back());
  }

  // An unknown key leaves slotKey_ empty and the value skipped.
  template <class Record>
  Slot lookUp(Record& record, std::string_view key) {
    const auto* field = findField<Record>(key);
    slotKey_ = field ? field->key : std::string_view{};
    return field ? slotOf(record, *field) : Slot{Skip{}};
  }

  // T is bool or int64_t, so a number under a bool field, or true under "limit", is the wrong
  // kind.
  template <class T>
  bool assign(T value) {
    return std::visit(
        Overloaded{[](Skip) { return true; }, [&](T* target) { return *target = value, true; },
                   [&](auto) { return wrongKind(); }},
        destination());
  }

  // A value that fits no field: fine where it is ignored.
  bool reject() { return std::holds_alternative<Skip>(destination()) || wrongKind(); }

  // The message names where the value was headed: the root, the list by its key, or the field by
  // its table spelling. It returns false to stop the parse.
  bool wrongKind() {
    error_ = std::visit(
        Overloaded{[](Root) { return std::string("сообщение не является объектом JSON"); },
                   []<class E>(ElementOf<E> element) {
                     return fmt::format("неподходящий элемент списка {}", text::quote(element.key));
                   },
                   [&](auto) {
                     return fmt::format("неподходящий тип значения поля {}", text::quote(slotKey_));
                   }},
        destination());
    return false;
  }

  // Closes either one level of a skipped value or the innermost open record or list.
  bool leave() {
    if (skipDepth_ > 0) {
      --skipDepth_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  // Filled in place. A pointer on open_ to a list element stays valid, because its list gains no
  // element until that element is closed.
  Message message_;
  std::vector<Open> open_;
  // Where the value after the last key goes.
  Slot slot_ = Skip{};
  std::string_view slotKey_;  // the field's own spelling, for error texts
  // Objects and arrays still open inside an ignored value. While it is above 0, every event is
  // ignored.
  std::size_t skipDepth_ = 0;
  std::string error_;
  bool numberOverflow_ = false;
  static constexpr int kNumberOverflow = 406;  // nlohmann's out_of_range.406
};

// Every byte that can occur in a JSON number token.
bool isNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A copy of `json` whose numbers beyond the range of a double read 0.0. Any number with a
// fraction or an exponent is refused by every field that holds a number and ignored everywhere
// else, so the copy decodes to what the original means.
std::string withOverflowingNumbersMended(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  // Tracks string literals, so digits inside them are copied untouched.
  bool inString = false;
  for (std::size_t at = 0; at < json.size();) {
    const char c = json[at];
    // Outside strings, a number starts with '-' or a digit; any other byte is copied as it is.
    if (inString || (c != '-' && (c < '0' || c > '9'))) {
      // The escaped byte is copied with its backslash, so \" does not end the string.
      if (inString && c == '\\') {
        out.append(json.substr(at, 2));
        at += 2;
        continue;
      }
      if (c == '"') inString = !inString;
      out.push_back(c);
      ++at;
      continue;
    }
    // The token runs over the longest stretch of number bytes.
    std::size_t end = at;
    while (end < json.size() && isNumberByte(json[end])) ++end;
    const std::string_view number = json.substr(at, end - at);
    double value = 0;
    // Only a double overflow is replaced. "1e400" becomes "0.0", while "42" and "-3.5" are copied
    // unchanged.
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    out.append(ec == std::errc::result_out_of_range ? std::string_view("0.0") : number);
    at = end;
  }
  return out;
}

// The overflow flag is reported even when the parse fails, since an overflow is itself a parse
// error.
std::variant<Message, DecodeError> parseMessage(std::string_view json, bool& numberOverflow) {
  MessageHandler handler;
  const bool parsed = Json::sax_parse(json.begin(), json.end(), &handler);
  numberOverflow = handler.numberOverflow();
  if (!parsed) return DecodeError{handler.error()};
  return handler.takeMessage();
}

}  // namespace

// If the mended copy also fails, its error is the one returned.
std::variant<Message, DecodeError> readMessage(std::string_view json) {
  bool numberOverflow = false;
  auto result = parseMessage(json, numberOverflow);
  // Rare enough to pay for a second parse; a valid value is never refused for its numbers.
  if (numberOverflow) result = parseMessage(withOverflowingNumbersMended(json), numberOverflow);
  return result;
}

}  // namespace plumo::protocol
