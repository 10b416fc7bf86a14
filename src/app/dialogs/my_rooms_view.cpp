/*
 * Draws the my-rooms dialog and its password prompt. myRoomsSizes supplies the column widths and
 * how many rows fit. tableLines builds a header bar, the column titles, a rule and the visible
 * window of rows, taking online counts and rights from the room info the Model holds.
 * viewMyRoomsModal cuts each line to the row width, pads the table to a least number of line
 * breaks and boxes it. Under the box it adds the error and either the key hint or the delete
 * question.
 */
#include <algorithm>
#include <vector>

#include "app/dialogs/my_rooms_layout.hpp"
#include "app/dialogs/room_browser_layout.hpp"
#include "app/input_field.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/quote.hpp"
#include "text/repeat.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Only the selected row's name cell takes these colours; its other cells are not styled.
constexpr int kSelectedFg = 214;
constexpr int kSelectedBg = 237;

// Model::rooms is keyed by lower-cased name, so the name is lowered before the lookup; the result
// is null when the room is unknown.
const roomInfo* knownRoom(const Model& m, std::string_view name) {
  auto it = m.rooms.find(text::toLower(name));
  return it == m.rooms.end() ? nullptr : it->second.get();
}

// "Closed" wins. A remembered password marks the room as protected even when HasPassword is false;
// the password store is asked when there is history, otherwise the entry's own Password field.
std::string roomStatus(const Model& m, const store::RoomEntry& room) {
  if (room.Closed) return "закрыта";
  const bool remembered =
      m.history ? m.history->RoomPassword(room.Name).has_value() : !room.Password.empty();
  return room.HasPassword || remembered ? "пароль" : "открыта";
}

// The remembered flags first; otherwise what the room's member list says about the user.
std::string roomRights(const Model& m, const store::RoomEntry& room) {
  if (room.IsAdmin) return "Админ";
  if (room.IsModerator) return "Модератор";
  if (const roomInfo* info = knownRoom(m, room.Name)) {
    for (const protocol::Member& member : info->MemberList) {
      if (text::equalFold(member.Login, m.login)) {
        return member.IsModerator ? "Модератор" : "Пользователь";
      }
    }
  }
  return "Пользователь";
}

// The size of the room's member list, or 0 when the room is unknown.
std::string onlineCount(const Model& m, const store::RoomEntry& room) {
  const roomInfo* info = knownRoom(m, room.Name);
  return std::to_string(info ? info->MemberList.size() : 0);
}

// Each cell is padded to its column width, so the │ separators line up down the table; the name
// arrives already fitted and possibly styled.
std::string joinCells(const MyRoomsSizes& s, const std::string& name, std::string_view online,
                      std::string_view status, std::string_view rights) {
  return name + " │ " + centerPad(online, s.onlineW) + " │ " + padRight(status, s.statusW) + " │ " +
         padRight(rights, s.rightsW);
}

std::vector<std::string> tableLines(const Model& m, const MyRoomsSizes& s) {
  const tui::Style dim = tui::Style().foreground(colDim);
  std::vector<std::string> lines;
  lines.push_back(tui::Style()
                      .bold()
                      .foreground(colLightGrey)
                      .background(colHeaderBg)
                      .width(s.innerW)
                      .render(padRight(" Мои комнаты", s.innerW)));
  lines.emplace_back();
  lines.push_back(
      dim.render(joinCells(s, fitCell("Название", s.nameW), "Онлайн", "Статус", "Права")));
  lines.push_back(dim.render(text::repeat("┄", s.ruleW)));
  const auto count = static_cast<int64_t>(m.myRooms.myRoomsList.size());
  // An empty list gets only a placeholder line, with no counter.
  if (count == 0) {
    lines.push_back(styleHelp.render(" (нет комнат)"));
    return lines;
  }
  // The clamp to count means a scroll left past a shrunk list draws no rows instead of reading
  // past the end. With scroll 3, visible 5 and count 6, rows 3 to 5 are drawn and the counter
  // reads "4–6 из 6".
  const int64_t first = std::clamp<int64_t>(m.myRooms.myRoomsScroll, 0, count);
  const int64_t end = std::min<int64_t>(first + s.visible, count);
  for (int64_t i = first; i < end; ++i) {
    const store::RoomEntry& room = m.myRooms.myRoomsList[static_cast<std::size_t>(i)];
    std::string name = fitCell(room.Name, s.nameW);
    // The name is styled after fitCell, so the fitting measures plain text.
    if (i == m.myRooms.myRoomsIdx) {
      name = tui::Style().bold().foreground(kSelectedFg).background(kSelectedBg).render(name);
    }
    lines.push_back(
        joinCells(s, name, onlineCount(m, room), roomStatus(m, room), roomRights(m, room)));
  }
  if (count > s.visible) {
    lines.push_back(styleHelp.render(fmt::format(" {}–{} из {}", first + 1, end, count)));
  }
  return lines;
}

std::string keyHelp() {
  return styleKey.render("Enter") + styleHelp.render(" — войти, ") + styleKey.render("E") +
         styleHelp.render(" — переименовать, ") + styleKey.render("P") +
         styleHelp.render(" — пароль, ") + styleKey.render("D") + styleHelp.render(" — удалить, ") +
         styleKey.render("Esc") + styleHelp.render(" — закрыть");
}

}  // namespace

std::string Model::viewMyRoomsModal() const {
  const MyRoomsSizes s = myRoomsSizes(static_cast<int>(width), static_cast<int>(height));
  std::string table;
  // Counts the newlines written. It starts at -1 so the first line adds none.
  int breaks = -1;
  for (const std::string& line : tableLines(*this, s)) {
    if (++breaks > 0) table += '\n';
    // The narrow form can be wider than the smallest dialogs: cut rather than wrap.
    table += tui::truncate(line, s.innerW);
  }
  // Blank lines pad the table up to minBreaks, so the box keeps its height when the list is short;
  // a height of 20 gives 12.
  for (; breaks < s.minBreaks; ++breaks) table += '\n';
  // The rows are innerW wide; the blank on either side comes on top, so they never wrap.
  const std::string box = tui::Style()
                              .roundedBorder()
                              .borderForeground(colDimBorder)
                              .width(s.innerW + 2)
                              .padding(0, 1)
                              .render(table);
  std::string content = box;
  if (!modalErr.empty()) content += "\n" + styleError.render(modalErr);
  content += "\n";
  // While a delete question is open, it takes the key hint's place; handleMyRoomsKey then reads
  // only Enter and Esc.
  content += myRooms.confirmDeleteRoom.empty()
                 ? keyHelp()
                 : styleError.render(fmt::format("Удалить {}? (Enter — да, Esc — нет)",
                                                 text::quote(myRooms.confirmDeleteRoom)));
  // The fixed width and height keep the dialog the same size as rows scroll or an error appears.
  return styleBorder.width(s.w).height(s.h).padding(1, 2).render(content);
}

std::string Model::viewMyRoomsPassModal() const {
  std::string content = styleTitle.render("Пароль для «" + myRooms.myRoomsPassRoom + "»") + "\n\n";
  // The cursor is always at the end, because the prompt only appends and backspaces.
  content += renderInputField(
      {"Пароль", myRooms.myRoomsPassVal,
       static_cast<int64_t>(text::codePointCount(myRooms.myRoomsPassVal)), true, true, 30},
      cursorVisible);
  if (!modalErr.empty()) content += "\n\n" + styleError.render(modalErr);
  content += "\n\n" + styleKey.render("Enter") + styleHelp.render(" — войти, ") +
             styleKey.render("Esc") + styleHelp.render(" — отмена");
  return styleBorder.padding(2, 4).render(content);
}

}  // namespace plumo
