/*
 * Rebuilds the viewport from every message joined by newlines, and stays at the bottom only if it
 * already was there.
 */
#include "app/model.hpp"

namespace plumo {

void Model::syncViewport() {
  const bool atBottom = msgViewport.atBottom();
  std::string content;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) content += '\n';
    content += messages[i];
  }
  msgViewport.setContent(content);
  if (atBottom) msgViewport.gotoBottom();
}

}  // namespace plumo
