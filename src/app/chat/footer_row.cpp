/*
 * Works from the cell widths of the already-rendered buttons. When their total overflows, it moves
 * the left edge right only as far as needed for the selected button to fit. It then extends the
 * run rightwards while it still fits. Two-cell markers on each side keep every result the same
 * shape.
 */
#include "app/chat/footer_row.hpp"

#include "app/theme.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int kMarkerWidth = 2;

// Sums the widths from `first` to `last`, both inclusive.
int widthOf(const std::vector<int>& widths, std::size_t first, std::size_t last) {
  int sum = 0;
  for (std::size_t i = first; i <= last; ++i) sum += widths[i];
  return sum;
}

}  // namespace

std::string fitButtonRow(const std::vector<std::string>& buttons, std::size_t selected, int width) {
  if (buttons.empty()) return "";
  std::vector<int> widths;
  for (const std::string& b : buttons) widths.push_back(tui::width(b));
  const std::size_t n = buttons.size();
  // An out-of-range selection falls back to the first button.
  if (selected >= n) selected = 0;
  if (widthOf(widths, 0, n - 1) <= width) return tui::joinHorizontal(tui::kTop, buttons);

  // Room is reserved for both two-cell markers, even when one side ends up blank.
  const int room = width - 2 * kMarkerWidth;
  std::size_t first = 0;
  while (first < selected && widthOf(widths, first, selected) > room) ++first;
  std::size_t last = selected;
  while (last + 1 < n && widthOf(widths, first, last + 1) <= room) ++last;
  std::vector<std::string> shown(buttons.begin() + static_cast<std::ptrdiff_t>(first),
                                 buttons.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  const std::string left = styleHelp.render(first > 0 ? "‹ " : "  ");
  const std::string right = styleHelp.render(last + 1 < n ? " ›" : "  ");
  return left + tui::joinHorizontal(tui::kTop, shown) + right;
}

}  // namespace plumo
