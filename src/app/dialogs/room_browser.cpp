#include <algorithm>

#include "app/dialogs/room_browser_layout.hpp"
#include "app/model.hpp"
#include "app/text_field.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/trim.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

constexpr int64_t kBrowserPage = 15;
constexpr int64_t browserFocusSearch = 0;
constexpr int64_t browserFocusList = 1;

}  // namespace

// The selection window is the rows actually drawn (at most 15): with fewer rows on a short
// terminal a 15-row window would let the selection slip below the last row shown.
void Model::applyRoomBrowserFilter() {
  const std::string q = text::toLower(text::trimSpace(roomBrowserQuery));
  std::vector<protocol::RoomInfo> shown;
  for (const protocol::RoomInfo& r : roomBrowserList) {
    if (q.empty() || text::toLower(r.Name).find(q) != std::string::npos) shown.push_back(r);
  }
  std::sort(shown.begin(), shown.end(),
            [](const protocol::RoomInfo& a, const protocol::RoomInfo& b) {
              if (a.MembersCount != b.MembersCount) return a.MembersCount > b.MembersCount;
              return text::toLower(a.Name) < text::toLower(b.Name);
            });
  roomBrowserFiltered = std::move(shown);
  const auto size = static_cast<int64_t>(roomBrowserFiltered.size());
  if (roomBrowserIdx >= size) roomBrowserIdx = size - 1;
  if (roomBrowserIdx < 0) roomBrowserIdx = 0;
  const int64_t window = std::min<int64_t>(
      kBrowserPage, roomBrowserSizes(static_cast<int>(width), static_cast<int>(height)).visible);
  if (roomBrowserIdx < roomBrowserScroll) roomBrowserScroll = roomBrowserIdx;
  if (roomBrowserIdx >= roomBrowserScroll + window) roomBrowserScroll = roomBrowserIdx - window + 1;
}

Cmd Model::handleRoomBrowserKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  const int64_t last = std::max<int64_t>(static_cast<int64_t>(roomBrowserFiltered.size()) - 1, 0);
  if (k == "esc") {
    md = modeNone;
    roomBrowserErr.clear();
  } else if (k == "tab" || k == "shift+tab") {
    roomBrowserFocus =
        roomBrowserFocus == browserFocusSearch ? browserFocusList : browserFocusSearch;
  } else if (roomBrowserFocus == browserFocusList) {
    if (k == "up" && roomBrowserIdx > 0) {
      --roomBrowserIdx;
      applyRoomBrowserFilter();
    } else if (k == "down" && roomBrowserIdx < last) {
      ++roomBrowserIdx;
      applyRoomBrowserFilter();
    } else if (k == "pgup") {
      roomBrowserIdx = std::max<int64_t>(roomBrowserIdx - kBrowserPage, 0);
      applyRoomBrowserFilter();
    } else if (k == "pgdown") {
      roomBrowserIdx = std::min(roomBrowserIdx + kBrowserPage, last);
      applyRoomBrowserFilter();
    } else if (k == "enter") {
      tryRoomBrowserEnter();
    }
  } else if (k == "ctrl+v") {
    append_edit::append(roomBrowserQuery, readClipboard(), std::nullopt);
    applyRoomBrowserFilter();
  } else if (k == "backspace") {
    if (!roomBrowserQuery.empty()) {
      append_edit::backspace(roomBrowserQuery);
      applyRoomBrowserFilter();
    }
  } else if (auto [typed, ok] = isRuneInput(key); ok) {
    append_edit::append(roomBrowserQuery, typed, std::nullopt);
    applyRoomBrowserFilter();
  }
  return Cmd();
}

void Model::tryRoomBrowserEnter() {
  if (roomBrowserFiltered.empty()) {
    roomBrowserErr = "Нет комнат";
    return;
  }
  if (!Alive(conn)) {
    roomBrowserErr = "Нет соединения с сервером";
    return;
  }
  const protocol::RoomInfo& room = roomBrowserFiltered[static_cast<std::size_t>(roomBrowserIdx)];
  if (room.Closed && !room.IsOwner) {
    roomBrowserErr = "Комната закрыта владельцем";
    return;
  }
  const std::string password = history ? history->RoomPassword(room.Name).value_or("") : "";
  protocol::Message join;
  join.Type = "join_room";
  join.Room = room.Name;
  join.Password = password;
  Send(conn, join);
  pendingRoom = room.Name;
  pendingJoinPass = password;
}

std::string Model::viewRoomBrowserModal() const {
  const RoomBrowserSizes s = roomBrowserSizes(static_cast<int>(width), static_cast<int>(height));
  const tui::Style frame = tui::Style().roundedBorder().borderForeground(colDimBorder);

  std::string query = roomBrowserQuery;
  const std::size_t keep = static_cast<std::size_t>(std::max(s.innerW - 3, 0));
  if (const std::size_t n = text::codePointCount(query); n > keep) {
    query = query.substr(text::byteOffsetOfCodePoint(query, n - keep));
  }
  query += roomBrowserFocus == browserFocusSearch && cursorVisible ? "█" : " ";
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
  const auto size = static_cast<int64_t>(roomBrowserFiltered.size());
  if (size == 0) {
    table += "\n" +
             styleHelp.render(roomBrowserQuery.empty() ? " (нет комнат)" : " (ничего не найдено)");
  } else {
    const int64_t end = std::min<int64_t>(roomBrowserScroll + s.visible, size);
    for (int64_t i = roomBrowserScroll; i < end; ++i) {
      const protocol::RoomInfo& r = roomBrowserFiltered[static_cast<std::size_t>(i)];
      const std::string status = r.Closed ? "закрыта" : (r.HasPassword ? "пароль" : "открыта");
      std::string nameCell = fitCell(r.Name, s.nameW);
      if (i == roomBrowserIdx && roomBrowserFocus == browserFocusList) {
        nameCell = tui::Style().bold().foreground(214).background(237).render(nameCell);
      }
      table += "\n" + nameCell + " │ " + centerPad(std::to_string(r.MembersCount), s.onlineW) +
               " │ " + padRight(status, s.statusW);
    }
    if (size > s.visible) {
      table +=
          "\n" + styleHelp.render(fmt::format(" {}–{} из {}", roomBrowserScroll + 1, end, size));
    }
  }
  std::string footer;
  if (!roomBrowserErr.empty()) footer += styleError.render(roomBrowserErr) + "\n";
  footer += styleKey.render("Tab") + styleHelp.render(" — фокус, ") + styleKey.render("↑/↓") +
            styleHelp.render(" — выбор, ") + styleKey.render("Enter") +
            styleHelp.render(" — войти, ") + styleKey.render("Esc") + styleHelp.render(" — назад");
  // On a narrow dialog the help line wraps; the table gives up those lines so that the
  // dialog keeps its height.
  const int footerExtra = tui::height(tui::wordWrap(footer, std::max(s.w - 4, 1))) - 1;
  const int headBreaks = static_cast<int>(std::count(head.begin(), head.end(), '\n'));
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
