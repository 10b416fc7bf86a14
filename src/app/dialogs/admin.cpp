#include <algorithm>
#include <cctype>

#include "app/command_keys.hpp"
#include "app/model.hpp"
#include "app/requests.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "text/case.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Border, padding and a blank column on each side around the dialog's text.
constexpr int kFrameCells = 12;
constexpr int kMinHelpWidth = 30;
// Lines of the dialog besides its rows, its help and its error: border, padding, title (with
// its own blank line), list title, range line and the blank lines between them.
constexpr int64_t kFrameLines = 12;
constexpr int64_t kMinAdminRows = 2;

// The owner's help line is wider than an 80-column terminal with the frame around it: it
// wraps at blanks instead of running off the screen.
std::string fitToTerminal(const std::string& help, int64_t terminalWidth) {
  if (terminalWidth <= 0) return help;
  return tui::wordWrap(help,
                       std::max(kMinHelpWidth, static_cast<int>(terminalWidth) - kFrameCells));
}

// An action letter: the Latin letter in either case, or the letter on the same key of the
// Russian layout in either case.
bool isActionKey(std::string_view k, char latin) {
  return isCommandKey(k, latin) ||
         isCommandKey(k, static_cast<char>(std::toupper(static_cast<unsigned char>(latin))));
}

const std::vector<protocol::Member>& shownList(const Model& m) {
  return m.admin.adminMode == "bans" ? m.admin.adminBans : m.admin.adminUsers;
}

// The entry an action targets: the selected row of `list` while that list is shown and the
// connection is alive; none otherwise, and then the action does nothing.
const protocol::Member* selectedEntry(const Model& m, std::string_view list) {
  const AdminState& a = m.admin;
  const std::vector<protocol::Member>& shown = list == "bans" ? a.adminBans : a.adminUsers;
  const bool listShown = list == "bans" ? a.adminMode == "bans" : a.adminMode != "bans";
  if (!listShown || a.adminIdx < 0 || a.adminIdx >= static_cast<int64_t>(shown.size())) {
    return nullptr;
  }
  if (!Alive(m.conn)) return nullptr;
  return &shown[static_cast<std::size_t>(a.adminIdx)];
}

void sendRequest(Model& m, const protocol::Message& request) {
  sendIgnoringFailure(m.conn, request);
  m.modalErr.clear();
}

using MemberRequest = protocol::Message (*)(std::string room, std::string member);

// Kick and ban: the member list changes when the server sends it anew, not here.
void actOnSelectedMember(Model& m, MemberRequest request, std::string_view selfRefusal) {
  const protocol::Member* target = selectedEntry(m, "users");
  if (!target) return;
  if (text::equalFold(target->Login, m.login)) {
    m.modalErr = selfRefusal;
    return;
  }
  sendRequest(m, request(m.currentRoom, target->Login));
}

void addModerator(Model& m) {
  if (!m.isOwnerOfCurrentRoom()) {
    m.modalErr = "Только владелец может назначать модераторов";
    return;
  }
  const protocol::Member* target = selectedEntry(m, "users");
  if (!target) return;
  if (target->IsOwner) {
    m.modalErr = "Владелец уже имеет все права";
  } else if (target->IsModerator) {
    m.modalErr = "Уже модератор";
  } else {
    sendRequest(m, addModeratorRequest(m.currentRoom, target->Login));
  }
}

void removeModerator(Model& m) {
  if (!m.isOwnerOfCurrentRoom()) {
    m.modalErr = "Только владелец может снимать модераторов";
    return;
  }
  const protocol::Member* target = selectedEntry(m, "users");
  if (!target) return;
  if (target->IsModerator) {
    sendRequest(m, removeModeratorRequest(m.currentRoom, target->Login));
  } else {
    m.modalErr = "Не является модератором";
  }
}

// The unbanned user leaves the list at once; the server sends no new ban list.
void unbanSelected(Model& m) {
  const protocol::Member* target = selectedEntry(m, "bans");
  if (!target) return;
  sendRequest(m, unbanRequest(m.currentRoom, target->Login));
  AdminState& a = m.admin;
  a.adminBans.erase(a.adminBans.begin() + a.adminIdx);
  const auto n = static_cast<int64_t>(a.adminBans.size());
  if (a.adminIdx >= n && a.adminIdx > 0) a.adminIdx = n - 1;
  if (a.adminBans.empty()) {
    a.adminMode = "users";
    a.adminIdx = 0;
  }
}

}  // namespace

void Model::openAdminDialog() {
  const roomInfo* room = currentRoomInfo();
  if (!room || !isAdminOfCurrentRoom()) {
    addLine(styleError.render("[!] Админка доступна только владельцу"), 0);
    return;
  }
  md = modeAdmin;
  admin.adminMode = "users";
  admin.adminIdx = 0;
  admin.adminBans.clear();
  admin.adminUsers = room->MemberList;
}

Cmd Model::handleAdminKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "esc") {
    md = modeNone;
    admin.adminMode = "users";
    admin.adminBans.clear();
    modalErr.clear();
  } else if (k == "up") {
    if (admin.adminIdx > 0) --admin.adminIdx;
  } else if (k == "down") {
    if (admin.adminIdx < static_cast<int64_t>(shownList(*this).size()) - 1) ++admin.adminIdx;
  } else if (isActionKey(k, 'k')) {
    actOnSelectedMember(*this, kickRequest, "Нельзя кикнуть себя");
  } else if (isActionKey(k, 'b')) {
    actOnSelectedMember(*this, banRequest, "Нельзя забанить себя");
  } else if (isActionKey(k, 'm')) {
    addModerator(*this);
  } else if (isActionKey(k, 'r')) {
    removeModerator(*this);
  } else if (isActionKey(k, 'u')) {
    unbanSelected(*this);
  } else if (isActionKey(k, 'l')) {
    if (Alive(conn)) sendRequest(*this, listBansRequest(currentRoom));
  }
  return Cmd();
}

// Every row where the terminal has room for them; on a shorter one a window of rows that
// holds the selection, with a range line under it.
std::string Model::viewAdminModal() const {
  const tui::Style selected = tui::Style().foreground(colAccent).bold();
  const bool bans = admin.adminMode == "bans";
  const std::vector<protocol::Member>& list = bans ? admin.adminBans : admin.adminUsers;
  std::string help;
  if (bans) {
    help = styleKey.render("U") + styleHelp.render(" — разбан, ") + styleKey.render("L") +
           styleHelp.render(" — к участникам, ") + styleKey.render("Esc") +
           styleHelp.render(" — назад");
  } else {
    help = styleKey.render("K") + styleHelp.render(" — кик, ") + styleKey.render("B") +
           styleHelp.render(" — бан, ");
    // Handing the ownership over is announced to owners, but the protocol has no request for
    // it, so no key does it.
    if (isOwnerOfCurrentRoom()) {
      help += styleKey.render("M") + styleHelp.render(" — сделать модером, ") +
              styleKey.render("R") + styleHelp.render(" — снять модера, ") + styleKey.render("T") +
              styleHelp.render(" — передать владение, ");
    }
    help += styleKey.render("L") + styleHelp.render(" — баны, ") + styleKey.render("Esc") +
            styleHelp.render(" — назад");
    help = fitToTerminal(help, width);
  }
  const auto n = static_cast<int64_t>(list.size());
  const int64_t fixedLines = kFrameLines + tui::height(help) + (modalErr.empty() ? 0 : 2);
  const int64_t rows =
      height > 0 ? std::clamp<int64_t>(height - fixedLines, kMinAdminRows, std::max<int64_t>(n, 1))
                 : std::max<int64_t>(n, 1);
  const int64_t first =
      std::clamp<int64_t>(admin.adminIdx - rows + 1, 0, std::max<int64_t>(n - rows, 0));
  const int64_t end = std::min(first + rows, n);

  std::string content = styleTitle.render("Админка комнаты " + currentRoom) + "\n\n";
  content += stylePanelTitle.render(bans ? "Забаненные:" : "Участники:") + "\n";
  for (int64_t i = first; i < end; ++i) {
    const protocol::Member& m = list[static_cast<std::size_t>(i)];
    content += i == admin.adminIdx ? selected.render("> " + m.Display) : "  " + m.Display;
    if (!bans) {
      if (text::equalFold(m.Login, login)) content += "  " + styleHelp.render("(вы)");
      if (m.IsOwner) {
        content += "  " + styleHelp.render("(владелец)");
      } else if (m.IsModerator) {
        content += "  " + styleHelp.render("(модератор)");
      }
    }
    content += "\n";
  }
  if (bans && list.empty()) content += styleHelp.render("  (никого)") + "\n";
  if (end - first < n) {
    content += styleHelp.render(fmt::format("  {}–{} из {}", first + 1, end, n)) + "\n";
  }
  content += "\n" + help;
  if (!modalErr.empty()) content += "\n\n" + styleError.render(modalErr);
  return styleBorder.padding(2, 4).render(content);
}

// The member list follows the server's while the dialog is open on the current room.
void Model::adminOnMembers(const protocol::Message& msg) {
  if (md != modeAdmin || !text::equalFold(msg.Room, currentRoom)) return;
  admin.adminUsers = msg.MemberList;
  const auto n = static_cast<int64_t>(admin.adminUsers.size());
  if (admin.adminIdx >= n && admin.adminIdx > 0) admin.adminIdx = std::max<int64_t>(n - 1, 0);
}

// The ban list the L key asked for: the dialog shows it from its first row.
void Model::onAdminBans(const protocol::Message& msg) {
  admin.adminBans = msg.MemberList;
  admin.adminMode = "bans";
  admin.adminIdx = 0;
}

}  // namespace plumo
