#include "app/model.hpp"

namespace plumo {

// Up in an empty input steps back through what was sent, Down steps forward again and past
// the newest to an empty input. Once the user types into a recalled text it is a draft like
// any other: the keys go back to the text area, which moves its cursor between lines.
bool Model::recallInput(bool older) {
  const std::string value = input.value();
  const bool showingRecalled = recallPos_ < sentInputs.size() && value == recalledValue_;
  if (!showingRecalled) {
    if (!older || !value.empty() || sentInputs.empty()) return false;
    recallPos_ = sentInputs.size();
  }
  if (older && recallPos_ == 0) return true;  // the oldest stays
  recallPos_ = older ? recallPos_ - 1 : recallPos_ + 1;
  input.reset();
  if (recallPos_ < sentInputs.size()) input.setValue(sentInputs[recallPos_]);
  recalledValue_ = input.value();
  return true;
}

void Model::rememberSentInput(std::string text) {
  sentInputs.push_back(std::move(text));
  recallPos_ = sentInputs.size();
}

}  // namespace plumo
