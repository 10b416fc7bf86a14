/*
 * Runs the room browser dialog. Opening it resets its state and asks the server for the room list.
 * roomBrowserOnRooms stores the non-direct rooms of the answer, and applyRoomBrowserFilter derives
 * the shown rows from that list and the query, then pulls the selection and scroll back into
 * range. Keys either edit the query, refiltering after each change, or move the selection through
 * the filtered rows; Enter sends a join for the selected room, and roomBrowserOnRoomEntered closes
 * the dialog once a room is entered. viewRoomBrowserModal draws the search box, the rows from the
 * scroll offset on, and the help footer, all sized by roomBrowserSizes.
 */
#include <algorithm>
#include <iterator>

#include "app/dialogs/room_browser_layout.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// The rows PgUp and PgDown move by, and the upper limit of the selection window.
constexpr int64_t kBrowserPage = 15;
// The values of roomBrowserFocus; Tab and Shift+Tab toggle between the two.
constexpr int64_t browserFocusSearch = 0;
constexpr int64_t browserFocusList = 1;

}  // namespace

// The browser opens empty and fills when the server's list arrives.
void Model::openRoomBrowser() {
  md = modeRoomBrowser;
  roomBrowser = RoomBrowserState{};
  // With no live connection no request is sent and the list stays empty.
  if (Alive(conn)) sendIgnoringFailure(conn, listRoomsRequest());
}

// The selection window is the rows actually drawn (at most 15): with fewer rows on a short
// terminal a 15-row window would let the selection slip below the last row shown.
void Model::applyRoomBrowserFilter() {
  RoomBrowserState& b = roomBrowser;
  // The match is a case-insensitive substring of the name, and an empty query keeps every room: "
  // Gen " becomes "gen" and matches "General".
  const std::string q = text::toLower(text::trimSpace(b.roomBrowserQuery));
  std::vector<protocol::RoomInfo> shown;
  for (const protocol::RoomInfo& r : b.roomBrowserList) {
    if (q.empty() || text::toLower(r.Name).find(q) != std::string::npos) shown.push_back(r);
  }
  // Most members first; ties are ordered by lower-cased name.
  std::sort(shown.begin(), shown.end(),
            [](const protocol::RoomInfo& a, const protocol::RoomInfo& b) {
              if (a.MembersCount != b.MembersCount) return a.MembersCount > b.MembersCount;
              return text::toLower(a.Name) < text::toLower(b.Name);
            });
  b.roomBrowserFiltered = std::move(shown);
  const auto size = static_cast<int64_t>(b.roomBrowserFiltered.size());
  // On an empty list the index becomes -1 here and 0 on the next line, so the selection is 0 even
  // with no rows.
  if (b.roomBrowserIdx >= size) b.roomBrowserIdx = size - 1;
  if (b.roomBrowserIdx < 0) b.roomBrowserIdx = 0;
  const int64_t window = std::min<int64_t>(
      kBrowserPage, roomBrowserSizes(static_cast<int>(width), static_cast<int>(height)).visible);
  // The scroll follows the selection: with index 20, scroll 0 and a window of 15, scroll becomes
  // 6, so rows 6 to 20 fill the window and the selection is on its last row.
  if (b.roomBrowserIdx < b.roomBrowserScroll) b.roomBrowserScroll = b.roomBrowserIdx;
  if (b.roomBrowserIdx >= b.roomBrowserScroll + window) {
    b.roomBrowserScroll = b.roomBrowserIdx - window + 1;
  }
}

// Esc and Tab act whatever the focus. Navigation and Enter act only while the list has the focus,
// and text editing only while the search field has it. Every path returns an empty command.
Cmd Model::handleRoomBrowserKey(const tui::KeyEvent& key) {
  RoomBrowserState& b = roomBrowser;
  const std::string& k = key.name;
  // 0 on an empty list, so PgDown then leaves the index at 0.
  const int64_t last = std::max<int64_t>(static_cast<int64_t>(b.roomBrowserFiltered.size()) - 1, 0);
  if (k == "esc") {
    md = modeNone;
    b.roomBrowserErr.clear();
  } else if (k == "tab" || k == "shift+tab") {
    b.roomBrowserFocus =
        b.roomBrowserFocus == browserFocusSearch ? browserFocusList : browserFocusSearch;
  } else if (b.roomBrowserFocus == browserFocusList) {
    if (k == "up" && b.roomBrowserIdx > 0) {
      --b.roomBrowserIdx;
      // Refiltering after each move brings the scroll along with the new selection.
      applyRoomBrowserFilter();
    } else if (k == "down" && b.roomBrowserIdx < last) {
      ++b.roomBrowserIdx;
      applyRoomBrowserFilter();
    } else if (k == "pgup") {
      b.roomBrowserIdx = std::max<int64_t>(b.roomBrowserIdx - kBrowserPage, 0);
      applyRoomBrowserFilter();
    } else if (k == "pgdown") {
      // With 22 rows (last 21) and the index at 10, PgDown stops at 21 rather than 25.
      b.roomBrowserIdx = std::min(b.roomBrowserIdx + kBrowserPage, last);
      applyRoomBrowserFilter();
    } else if (k == "enter") {
      tryRoomBrowserEnter();
    }
  } else if (k == "ctrl+v") {
    append_edit::append(b.roomBrowserQuery, readClipboard(), std::nullopt);
    applyRoomBrowserFilter();
  } else if (k == "backspace") {
    // Backspace on an empty query changes nothing and skips the refilter.
    if (!b.roomBrowserQuery.empty()) {
      append_edit::backspace(b.roomBrowserQuery);
      applyRoomBrowserFilter();
    }
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(b.roomBrowserQuery, typed, std::nullopt);
    applyRoomBrowserFilter();
  }
  return Cmd();
}

// The checks run in order: no rows, no connection, a room closed to anyone but its owner. Each
// sets the footer's error line and sends nothing.
void Model::tryRoomBrowserEnter() {
  RoomBrowserState& b = roomBrowser;
  if (b.roomBrowserFiltered.empty()) {
    b.roomBrowserErr = "Нет комнат";
    return;
  }
  if (!Alive(conn)) {
    b.roomBrowserErr = "Нет соединения с сервером";
    return;
  }
  const protocol::RoomInfo& room =
      b.roomBrowserFiltered[static_cast<std::size_t>(b.roomBrowserIdx)];
  if (room.Closed && !room.IsOwner) {
    b.roomBrowserErr = "Комната закрыта владельцем";
    return;
  }
  // The password remembered for this room name, or empty when there is no history or no entry for
  // it.
  const std::string password = history ? history->RoomPassword(room.Name).value_or("") : "";
  sendIgnoringFailure(conn, joinRoomRequest(room.Name, password));
  // The dialog stays open after sending; roomBrowserOnRoomEntered closes it once the room is
  // entered.
  pendingRoom = room.Name;
  pendingJoinPass = password;
}

// "rooms" answers both the browser's list of every room of the server and the list of the
// user's own rooms. While the browser is open the answer is the server's whole list, so it
// fills the browser only: taking it as the user's rooms would remember rooms never joined.
bool Model::roomBrowserOnRooms(const protocol::Message& msg) {
  if (md != modeRoomBrowser) return false;
  // The whole list is replaced, and direct rooms are left out. The selection is kept as it is, and
  // the refilter clamps it to the new rows.
  roomBrowser.roomBrowserList.clear();
  std::copy_if(msg.RoomsInfo.begin(), msg.RoomsInfo.end(),
               std::back_inserter(roomBrowser.roomBrowserList),
               [](const protocol::RoomInfo& r) { return !r.Direct; });
  applyRoomBrowserFilter();
  return true;
}

// The browser has done its work once a room is entered.
void Model::roomBrowserOnRoomEntered() {
  // It only acts while the browser is open. It also clears the password mode and the password.
  if (md != modeRoomBrowser) return;
  md = modeNone;
  roomBrowser.roomBrowserErr.clear();
  roomBrowser.roomBrowserPassMode = false;
  roomBrowser.roomBrowserPass.clear();
}

std::string Model::viewRoomBrowserModal() const {
  const RoomBrowserState& b = roomBrowser;
  const RoomBrowserSizes s = roomBrowserSizes(static_cast<int>(width), static_cast<int>(height));
  const tui::Style frame = tui::Style().roundedBorder().borderForeground(colDimBorder);

  std::string query = b.roomBrowserQuery;
  // innerW-3 code points are kept, so a long query shows its end: with innerW 30, only the last 27
  // characters of a 40-character query are shown.
  const std::size_t keep = static_cast<std::size_t>(std::max(s.innerW - 3, 0));
  if (const std::size_t n = text::codePointCount(query); n > keep) {
    query = query.substr(text::byteOffsetOfCodePoint(query, n - keep));
  }
  // The cursor block appears only when the search field has the focus and the blink is in its
  // visible phase. Otherwise a blank keeps the width unchanged.
  query += b.roomBrowserFocus == browserFocusSearch && cursorVisible ? "█" : " ";
  const std::string searchLine =
      tui::Style().background(colBlack).render(" ") + tui::Style()
                                                          .background(colFieldBg)
                                                          .foreground(colKeyText)
                                                          .render(padRight(query, s.innerW - 2));
  const std::string head = stylePanelTitle.render("Поиск комнаты") + "\n" +
                           frame.width(s.innerW).render(searchLine) + "\n\n";

  const tui::Style dim = tui::Style().foreground(colDim);
  std::string table =
      dim.render(fitCell("Название", s.nameW) + " │ " + centerPad("Онлайн", s.onlineW) + " │ " +
                 padRight("Статус", s.statusW)) +
      "\n" + dim.render([&] {
        std::string sep;
        for (int i = 0; i < s.onlineW + s.nameW + s.statusW + 4; ++i) sep += "┄";
        return sep;
      }());
  const auto size = static_cast<int64_t>(b.roomBrowserFiltered.size());
  // An empty query means the server listed no rooms; otherwise the query matched none.
  if (size == 0) {
    table += "\n" + styleHelp.render(b.roomBrowserQuery.empty() ? " (нет комнат)"
                                                                : " (ничего не найдено)");
  } else {
    // The drawn rows run from the scroll offset for up to `visible` rows, or to the end of the
    // list.
    const int64_t end = std::min<int64_t>(b.roomBrowserScroll + s.visible, size);
    for (int64_t i = b.roomBrowserScroll; i < end; ++i) {
      const protocol::RoomInfo& r = b.roomBrowserFiltered[static_cast<std::size_t>(i)];
      const std::string status = r.Closed ? "закрыта" : (r.HasPassword ? "пароль" : "открыта");
      std::string nameCell = fitCell(r.Name, s.nameW);
      // The selected row is highlighted only while the list has the focus.
      if (i == b.roomBrowserIdx && b.roomBrowserFocus == browserFocusList) {
        nameCell = tui::Style().bold().foreground(214).background(237).render(nameCell);
      }
      table += "\n" + nameCell + " │ " + centerPad(std::to_string(r.MembersCount), s.onlineW) +
               " │ " + padRight(status, s.statusW);
    }
    // When not every row fits, a range line follows: scroll 6, 15 visible and 40 rows give " 7–21
    // из 40".
    if (size > s.visible) {
      table +=
          "\n" + styleHelp.render(fmt::format(" {}–{} из {}", b.roomBrowserScroll + 1, end, size));
    }
  }
  std::string footer;
  if (!b.roomBrowserErr.empty()) footer += styleError.render(b.roomBrowserErr) + "\n";
  footer += styleKey.render("Tab") + styleHelp.render(" — фокус, ") + styleKey.render("↑/↓") +
            styleHelp.render(" — выбор, ") + styleKey.render("Enter") +
            styleHelp.render(" — войти, ") + styleKey.render("Esc") + styleHelp.render(" — назад");
  // On a narrow dialog the help line wraps; the table gives up those lines so that the
  // dialog keeps its height.
  const int footerExtra = tui::height(tui::wordWrap(footer, std::max(s.w - 4, 1))) - 1;
  const int headBreaks = static_cast<int>(std::count(head.begin(), head.end(), '\n'));
  // The table's height is the dialog's height minus the head's line breaks, five fixed lines and
  // the extra footer lines, but at least 2. Padding the table with blank lines up to that height
  // keeps the framed table the same size whatever the number of rows.
  const int tableInnerH = std::max(s.h - headBreaks - 5 - footerExtra, 2);
  for (auto breaks = std::count(table.begin(), table.end(), '\n'); breaks < tableInnerH; ++breaks) {
    table += "\n";
  }
  // The rows are innerW wide: the side padding comes on top, so they never wrap.
  const std::string content =
      head + frame.width(s.innerW + 2).padding(0, 1).render(table) + "\n" + footer;
  return styleBorder.width(s.w).height(s.h).padding(1, 2).render(content);
}

}  // namespace plumo
