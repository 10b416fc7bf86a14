#pragma once

// Moving about the chat screen of a running client as a user does: the footer's buttons, the
// selection of an open list and the room browser.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness.hpp"
#include "registered_client.hpp"

namespace plumo::e2e {

using namespace std::chrono_literals;

inline constexpr int kActiveButtonBackground = 212;
inline constexpr int kFooterRows = 4;

// The text of the highlighted footer button.
inline std::string activeButton(const Session& s) {
  for (int row = s.rows() - kFooterRows; row < s.rows(); ++row) {
    std::string label;
    for (int col = 0; col < s.cols(); ++col) {
      const Cell cell = s.cell(row, col);
      if (cell.bg == kActiveButtonBackground) label += cell.text;
    }
    const auto first = label.find_first_not_of(' ');
    if (first != std::string::npos)
      return label.substr(first, label.find_last_not_of(' ') + 1 - first);
  }
  return "";
}

// Moves the footer focus to the button `label` and presses it.
inline bool pressButton(Session& s, std::string_view label) {
  for (int step = 0; step < 8; ++step) {
    if (s.waitFor([&] { return activeButton(s) == label; }, 500ms)) return s.press("enter");
    s.press("right");
  }
  ADD_FAILURE() << "no footer button " << label << "\n" << s.screenText();
  return false;
}

// Moves the selection of an open list (marked "> ") to the row showing `name`.
inline bool selectRow(Session& s, std::string_view name) {
  const std::string marked = "> " + std::string(name);
  for (int step = 0; step < 12; ++step) s.press("up");
  for (int step = 0; step < 12; ++step) {
    if (s.waitFor([&] { return s.find(marked).has_value(); }, 300ms)) return true;
    s.press("down");
  }
  ADD_FAILURE() << "no row " << name << "\n" << s.screenText();
  return false;
}

// Asks to join a room through the room browser: the search narrows the list to the room
// and Enter on the list joins it.
inline void joinRoom(Session& s, std::string_view room) {
  ASSERT_TRUE(pressButton(s, "Войти в комнату"));
  ASSERT_TRUE(s.waitForText("Поиск комнаты")) << s.screenText();
  s.type(room);
  ASSERT_TRUE(s.waitFor([&] { return !s.find("(ничего не найдено)") && !s.find("(нет комнат)"); },
                        kServerTimeout))
      << s.screenText();
  s.press("tab");
  s.press("enter");
}

}  // namespace plumo::e2e
