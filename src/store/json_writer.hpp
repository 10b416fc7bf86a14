#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plumo::store {

// Builds the text of our files: two blanks of indent per level, strings escaped as on the
// wire, an empty object or list written as {} or [], no line break after the last brace.
class IndentedJsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Starts a member of the current object; the next value call gives its value.
  void key(std::string_view name);
  void string(std::string_view value);
  void boolean(bool value);

  std::string take() { return std::move(out_); }

 private:
  void startItem();
  void beforeValue();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  std::vector<int> itemCounts_;  // one per open object or list
  bool keyPending_ = false;
};

}  // namespace plumo::store
