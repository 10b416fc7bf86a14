#include <algorithm>
#include <cctype>

#include "app/command_keys.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "text/case.hpp"
#include "tui/layout.hpp"

namespace plumo {

namespace {

// Border, padding and a blank column on each side around the dialog's text.
constexpr int kFrameCells = 12;
constexpr int kMinHelpWidth = 30;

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
  return m.adminMode == "bans" ? m.adminBans : m.adminUsers;
}

// The entry an action targets: the selected row of `list` while that list is shown and the
// connection is alive; none otherwise, and then the action does nothing.
const protocol::Member* selectedEntry(const Model& m, std::string_view list) {
  const std::vector<protocol::Member>& shown = list == "bans" ? m.adminBans : m.adminUsers;
  const bool listShown = list == "bans" ? m.adminMode == "bans" : m.adminMode != "bans";
  if (!listShown || m.adminIdx < 0 || m.adminIdx >= static_cast<int64_t>(shown.size())) {
    return nullptr;
  }
  if (!Alive(m.conn)) return nullptr;
  return &shown[static_cast<std::size_t>(m.adminIdx)];
}

void sendRequest(Model& m, std::string type, std::string target) {
  protocol::Message request;
  request.Type = std::move(type);
  request.Room = m.currentRoom;
  request.To = std::move(target);
  Send(m.conn, request);
  m.modalErr.clear();
}

// Kick and ban: the member list changes when the server sends it anew, not here.
void actOnSelectedMember(Model& m, std::string type, std::string_view selfRefusal) {
  const protocol::Member* target = selectedEntry(m, "users");
  if (!target) return;
  if (text::equalFold(target->Login, m.login)) {
    m.modalErr = selfRefusal;
    return;
  }
  sendRequest(m, std::move(type), target->Login);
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
    sendRequest(m, "admin_add_mod", target->Login);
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
    sendRequest(m, "admin_remove_mod", target->Login);
  } else {
    m.modalErr = "Не является модератором";
  }
}

// The unbanned user leaves the list at once; the server sends no new ban list.
void unbanSelected(Model& m) {
  const protocol::Member* target = selectedEntry(m, "bans");
  if (!target) return;
  sendRequest(m, "admin_unban", target->Login);
  m.adminBans.erase(m.adminBans.begin() + m.adminIdx);
  const auto n = static_cast<int64_t>(m.adminBans.size());
  if (m.adminIdx >= n && m.adminIdx > 0) m.adminIdx = n - 1;
  if (m.adminBans.empty()) {
    m.adminMode = "users";
    m.adminIdx = 0;
  }
}

}  // namespace

Cmd Model::handleAdminKey(const tui::KeyEvent& key) {
  const std::string& k = key.name;
  if (k == "esc") {
    md = modeNone;
    adminMode = "users";
    adminBans.clear();
    modalErr.clear();
  } else if (k == "up") {
    if (adminIdx > 0) --adminIdx;
  } else if (k == "down") {
    if (adminIdx < static_cast<int64_t>(shownList(*this).size()) - 1) ++adminIdx;
  } else if (isActionKey(k, 'k')) {
    actOnSelectedMember(*this, "admin_kick", "Нельзя кикнуть себя");
  } else if (isActionKey(k, 'b')) {
    actOnSelectedMember(*this, "admin_ban", "Нельзя забанить себя");
  } else if (isActionKey(k, 'm')) {
    addModerator(*this);
  } else if (isActionKey(k, 'r')) {
    removeModerator(*this);
  } else if (isActionKey(k, 'u')) {
    unbanSelected(*this);
  } else if (isActionKey(k, 'l')) {
    if (Alive(conn)) sendRequest(*this, "admin_list_bans", "");
  }
  return Cmd();
}

std::string Model::viewAdminModal() const {
  const tui::Style selected = tui::Style().foreground(colAccent).bold();
  auto row = [&](std::size_t i, const protocol::Member& entry) {
    const bool isSelected = static_cast<int64_t>(i) == adminIdx;
    return isSelected ? selected.render("> " + entry.Display) : "  " + entry.Display;
  };
  std::string content = styleTitle.render("Админка комнаты " + currentRoom) + "\n\n";
  if (adminMode == "bans") {
    content += stylePanelTitle.render("Забаненные:") + "\n";
    for (std::size_t i = 0; i < adminBans.size(); ++i) content += row(i, adminBans[i]) + "\n";
    if (adminBans.empty()) content += styleHelp.render("  (никого)") + "\n";
    content += "\n" + styleKey.render("U") + styleHelp.render(" — разбан, ") +
               styleKey.render("L") + styleHelp.render(" — к участникам, ") +
               styleKey.render("Esc") + styleHelp.render(" — назад");
  } else {
    content += stylePanelTitle.render("Участники:") + "\n";
    for (std::size_t i = 0; i < adminUsers.size(); ++i) {
      const protocol::Member& m = adminUsers[i];
      content += row(i, m);
      if (text::equalFold(m.Login, login)) content += "  " + styleHelp.render("(вы)");
      if (m.IsOwner) {
        content += "  " + styleHelp.render("(владелец)");
      } else if (m.IsModerator) {
        content += "  " + styleHelp.render("(модератор)");
      }
      content += "\n";
    }
    std::string help = styleKey.render("K") + styleHelp.render(" — кик, ") + styleKey.render("B") +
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
    content += "\n" + fitToTerminal(help, width);
  }
  if (!modalErr.empty()) content += "\n\n" + styleError.render(modalErr);
  return styleBorder.padding(2, 4).render(content);
}

}  // namespace plumo
