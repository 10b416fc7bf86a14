/*
 * Draws the chat screen. viewChat shows an open dialog centred over the whole terminal in place of
 * the screen. Otherwise it stacks the message pane and the members panel side by side, then the
 * input box and then the footer. The members panel draws only the window of rows that starts at
 * memberScroll. The input view keeps the editor's last kInputHeight lines, sets the logo beside
 * the box and puts a character counter under it. The footer fits its button row and key help into
 * the terminal width minus one column.
 */
#include <algorithm>
#include <limits>

#include "app/chat/footer_row.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "text/repeat.hpp"
#include "text/utf8.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Width in cells of the members panel, used for its box and for the title and rule inside it.
constexpr int kPanelWidth = 35;
// Names longer than this many code points are cut, so a drawn name never exceeds 28 code points.
constexpr int kNameLimit = 28;

// The label order follows the footer button indices: viewFooter matches each position against
// footerIdx and btnAdmin.
constexpr std::array<std::string_view, 7> footerLabels = {
    "Войти в комнату", "Мои комнаты", "Добавить комнату", "Удалить комнату", "Админка",
    "Помощь",          "Выход"};

// Indexed by spinnerFrame modulo kTypingSpinnerFrames; every frame is three cells wide, so a
// typing member's row keeps its width while the spinner turns.
constexpr std::array<std::string_view, kTypingSpinnerFrames> typingSpinner = {".  ", ".. ", "...",
                                                                              " ..", "  .", "   "};

struct KeyHelp {
  std::string_view key;
  std::string_view meaning;
};
// Each meaning carries its own separator; viewFooter keeps a key and its meaning together when the
// help wraps.
constexpr std::array<KeyHelp, 5> kKeyHelp = {{{"Tab", " — фокус, "},
                                              {"←/→", " — кнопка, "},
                                              {"Enter", " — активировать, "},
                                              {"PageUp/PageDown", " — прокрутка, "},
                                              {"Ctrl+J", " — перенос строки"}}};

// Empty pieces are kept, so "a\n" gives {"a", ""} and an empty string gives one empty line;
// joinLines turns the result back into the input unchanged.
std::vector<std::string> splitLines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find('\n', start)) != std::string_view::npos; start = at + 1) {
    out.emplace_back(s.substr(start, at - start));
  }
  out.emplace_back(s.substr(start));
  return out;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// A 30-code-point name becomes its first 27 code points plus "…", which is 28 in all.
std::string memberName(const protocol::Member& m) {
  if (text::codePointCount(m.Display) <= static_cast<std::size_t>(kNameLimit)) return m.Display;
  return std::string(text::firstCodePoints(m.Display, kNameLimit - 1)) + "…";
}

}  // namespace

std::string Model::overlay(std::string_view dialog) const {
  return tui::place(static_cast<int>(width), static_cast<int>(height), tui::kCenter, tui::kCenter,
                    dialog);
}

std::string Model::viewChat() const {
  // The dialog's own view method is reached through the member pointer that dialogHandlers picks
  // for the current mode.
  if (const std::optional<DialogHandlers> dialog = dialogHandlers(md)) {
    return overlay((this->*dialog->view)());
  }
  const std::string top = tui::joinHorizontal(tui::kTop, {viewMessages(), viewRightPanel()});
  return tui::joinVertical(tui::kLeft, {top, viewInput(), viewFooter()});
}

std::string Model::viewRightPanel() const {
  std::string content;
  if (currentRoom.empty()) {
    content =
        stylePanelTitle.render("Комната не выбрана") + "\n\n" +
        styleHelp.render("Нажмите «Войти в комнату»\nили «Мои комнаты»\nвнизу, чтобы выбрать.");
  } else {
    content = styleRoomNameFull.width(kPanelWidth).render("Участники") + "\n" +
              styleHelp.render(text::repeat("─", kPanelWidth)) + "\n";
    const roomInfo* found = currentRoomInfo();
    if (!found || found->MemberList.empty()) {
      content += styleHelp.render("(нет данных)");
    } else {
      const roomInfo& room = *found;
      const auto n = static_cast<int64_t>(room.MemberList.size());
      // The end is clamped to the member count, so near the bottom fewer rows are drawn; the start
      // is floored at zero in case memberScroll is negative.
      const int64_t end = std::min(memberScroll + memberRowsShown(), n);
      for (int64_t i = std::max<int64_t>(memberScroll, 0); i < end; ++i) {
        const protocol::Member& m = room.MemberList[static_cast<std::size_t>(i)];
        // The highlight shows only while the panel has focus. Otherwise the user's own login wins
        // over the owner match, which compares display names.
        const bool selected = focus == focusMembers && i == memberIdx;
        tui::Style nameStyle = styleOtherName;
        if (selected) {
          nameStyle = styleOtherName.foreground(colFocusBorder).bold();
        } else if (text::equalFold(m.Login, login)) {
          nameStyle = styleMyName;
        } else if (!room.Owner.empty() && text::equalFold(m.Display, room.Owner)) {
          nameStyle = styleOwnerName;
        }
        content += selected ? "> " : "  ";
        content += nameStyle.render(memberName(m));
        // An owner gets only [A], even when also flagged moderator.
        content += m.IsOwner ? " [A]" : (m.IsModerator ? " [M]" : "");
        if (typingUsers.count(m.Login)) {
          content +=
              " " +
              styleHelp.render(
                  typingSpinner[static_cast<std::size_t>(spinnerFrame % kTypingSpinnerFrames)]);
        }
        content += "\n";
      }
      // With 25 members, memberScroll 10 and 10 rows, the line reads " 11–20 из 25": a one-based
      // first row and the last row drawn.
      if (n > memberRowsShown()) {
        content += styleHelp.render(fmt::format(" {}–{} из {}", memberScroll + 1, end, n));
      }
    }
  }
  const tui::Style box = focus == focusMembers ? styleBorderFocus : styleBorder;
  // Two rows taller than the message viewport, to leave room for the borders, so both columns line
  // up.
  return box.width(kPanelWidth).height(msgViewport.height() + 2).render(content);
}

std::string Model::viewInput() const {
  const int w = msgViewport.width();
  std::vector<std::string> rows = splitLines(
      currentRoom.empty()
          ? tui::Style().foreground(colDim).render(" Комната не выбрана — ввод заблокирован")
          : input.view());
  // Only the last kInputHeight lines are kept, so the end of a long text stays visible; resize
  // then pads shorter input so the box height never changes.
  if (rows.size() > static_cast<std::size_t>(kInputHeight)) {
    rows.erase(rows.begin(), rows.end() - kInputHeight);
  }
  rows.resize(kInputHeight);
  const tui::Style box =
      focus == focusInput && !currentRoom.empty() ? styleInputBorderFocus : styleInputBorder;
  const std::vector<std::string> boxLines = splitLines(box.width(w).render(joinLines(rows)));
  const std::vector<std::string> logo = splitLines(renderChatLogo());
  const std::size_t count = std::max(boxLines.size(), logo.size());
  const std::size_t logoTop = count > logo.size() + 1 ? count - logo.size() - 1 : 0;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string boxLine = i < boxLines.size() ? boxLines[i] : std::string();
    const std::string logoLine =
        i >= logoTop && i - logoTop < logo.size() ? logo[i - logoTop] : std::string();
    out.push_back(boxLine + " " + logoLine);
  }
  // With no room open the counter shows zero, as the input is locked.
  const int used = currentRoom.empty() ? 0 : input.length();
  // The counter turns bold error colour once the length reaches the limit.
  const tui::Style counterStyle = used < kMessageLimit ? tui::Style().foreground(colDim)
                                                       : tui::Style().foreground(colError).bold();
  const std::string counter = counterStyle.render(fmt::format("{} / {}", used, kMessageLimit));
  out.push_back(tui::Style().width(w + 2).align(tui::kRight).render(counter));
  return joinLines(out);
}

std::string Model::viewFooter() const {
  std::vector<std::string> buttons;
  std::size_t selected = 0;
  const bool admin = isAdminOfCurrentRoom();
  for (std::size_t i = 0; i < footerLabels.size(); ++i) {
    // The admin button is left out for non-admins. `selected` is taken from the count of buttons
    // already drawn, so it gives the selected button's position in the shortened row.
    if (i == btnAdmin && !admin) continue;
    const bool isSelected = static_cast<int64_t>(i) == footerIdx;
    if (isSelected) selected = buttons.size();
    const bool active = isSelected && focus == focusFooter;
    buttons.push_back((active ? styleFooterBtnActive : styleFooterBtn).render(footerLabels[i]));
  }
  // The last column stays free: a line that fills it makes some terminals wrap.
  const int room = width > 0 ? static_cast<int>(width) - 1 : std::numeric_limits<int>::max();
  const std::string buttonLine = fitButtonRow(buttons, selected, room);
  // Each key stays with its description; when they do not fit on one line they take the
  // empty line above them too, so that the footer keeps its three lines.
  std::vector<std::string> helpLines(1);
  for (const auto& [keyName, meaning] : kKeyHelp) {
    const std::string piece = styleKey.render(keyName) + styleHelp.render(meaning);
    // A new line starts only when the current one already holds something, so a piece wider than
    // `room` still sits alone on its line and is cut below.
    if (!helpLines.back().empty() && tui::width(helpLines.back() + piece) > room) {
      helpLines.emplace_back();
    }
    helpLines.back() += piece;
  }
  if (helpLines.size() == 1) helpLines.insert(helpLines.begin(), "");
  // Each help line is cut to the same width as the button row.
  for (std::string& line : helpLines) line = tui::truncate(line, room);
  return buttonLine + "\n" + joinLines(helpLines);
}

}  // namespace plumo
