#pragma once

namespace plumo::tui {

// Positions for aligning, joining and placing: 0 = left or top, 0.5 = centre, 1 = right or
// bottom.
inline constexpr double kLeft = 0.0, kTop = 0.0, kCenter = 0.5, kRight = 1.0, kBottom = 1.0;

}  // namespace plumo::tui
