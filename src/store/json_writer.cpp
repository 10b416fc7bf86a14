/*
 * IndentedJsonWriter appends text to out_ as the calls arrive. itemCounts_ holds one counter per
 * open container, so the comma goes before every item except the first. keyPending_ records that
 * key() has already started the item, so the value that follows does not start another.
 */
#include "store/json_writer.hpp"

#include "text/json_escape.hpp"

namespace plumo::store {

void IndentedJsonWriter::startItem() {
  if (itemCounts_.back()++ > 0) out_ += ',';
  out_ += '\n';
  // The indent is two spaces per open container: a member of the top-level object gets 2, and an
  // item inside that member's array gets 4.
  out_.append(2 * itemCounts_.size(), ' ');
}

void IndentedJsonWriter::beforeValue() {
  if (keyPending_) {
    keyPending_ = false;
  } else if (!itemCounts_.empty()) {
    startItem();
  }
}

void IndentedJsonWriter::open(char bracket) {
  beforeValue();
  out_ += bracket;
  itemCounts_.push_back(0);
}

void IndentedJsonWriter::close(char bracket) {
  const bool hadItems = itemCounts_.back() > 0;
  itemCounts_.pop_back();
  // An empty container closes straight after its opening bracket, giving {} or [].
  if (hadItems) {
    out_ += '\n';
    out_.append(2 * itemCounts_.size(), ' ');
  }
  out_ += bracket;
}

void IndentedJsonWriter::beginObject() {
  open('{');
}
void IndentedJsonWriter::endObject() {
  close('}');
}
void IndentedJsonWriter::beginArray() {
  open('[');
}
void IndentedJsonWriter::endArray() {
  close(']');
}

void IndentedJsonWriter::key(std::string_view name) {
  startItem();
  text::appendJsonString(out_, name);
  out_ += ": ";
  keyPending_ = true;
}

void IndentedJsonWriter::string(std::string_view value) {
  beforeValue();
  text::appendJsonString(out_, value);
}

void IndentedJsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

}  // namespace plumo::store
