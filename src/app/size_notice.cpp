#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "tui/layout.hpp"

namespace plumo {

// Before the first window-size event the size is unknown (0) and the screens draw as usual.
bool Model::windowTooSmall() const {
  return width > 0 && height > 0 && (width < kMinWindowWidth || height < kMinWindowHeight);
}

std::string Model::viewSizeNotice() const {
  const int w = static_cast<int>(width);
  const std::string text = fmt::format("Окно слишком маленькое: {}×{}.\nНужно не меньше {}×{}.",
                                       width, height, kMinWindowWidth, kMinWindowHeight);
  const std::string notice = styleError.render(tui::wordWrap(text, std::max(w, 1)));
  return tui::place(w, static_cast<int>(height), tui::kCenter, tui::kCenter, notice);
}

}  // namespace plumo
