/*
 * Tests the room administration dialog: which key on which selected row sends a kick, ban,
 * moderator or unban request or sets a refusal in the modal error, how the ban list replaces the
 * member list and comes back, and how the dialog is drawn for each role. Each test opens the
 * dialog through openAs, which puts four members into room Chess and presses ctrl+a, then picks a
 * row with select and presses keys. Outgoing requests are read from the fixture's recording
 * connection, and the server's ban list is injected with serveBans.
 */
#include <sstream>

#include "chat_fixture.hpp"
#include "text/trim.hpp"

namespace plumo::chat_test {
namespace {

// Builds a member whose ID and login are both `login`; the owner and moderator flags default to a
// plain member.
protocol::Member member(std::string login, std::string display, bool owner = false,
                        bool moderator = false) {
  return protocol::Member{login, login, std::move(display), owner, moderator};
}

enum class Role { owner, moderator };

// Room "Chess": "boss" owns it unless "me" does, "mod" is a moderator, "bob" a plain member;
// "me" is the owner or a moderator, and the dialog is open on the member list.
class AdminDialogTest : public ChatTest {
 protected:
  // Exactly one of "boss" and "me" owns the room: in the moderator role "boss" takes the owner
  // flag and "me" the moderator flag. The member order fixes the row constants below.
  void openAs(Role role) {
    const bool owner = role == Role::owner;
    enterRoom("Chess", {member("boss", "Босс", !owner, false), member("me", "Я", owner, !owner),
                        member("mod", "Мод", false, true), member("bob", "Боб")});
    // ctrl+a opens the dialog only for an owner or moderator, so the assertion stops the test
    // early if the dialog did not open.
    press("ctrl+a");
    ASSERT_EQ(model.md, modeAdmin);
  }
  // Sets the selection directly, without the arrow keys and their clamping.
  void select(int64_t row) { model.admin.adminIdx = row; }
  std::vector<std::string> screenLines() {
    std::vector<std::string> out;
    std::istringstream in(screen());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The dialog row holding `needle`, without the frame and the blanks around the text.
  std::string rowText(std::string_view needle) {
    for (std::string line : screenLines()) {
      if (line.find(needle) == std::string::npos) continue;
      // Removes every vertical frame bar; the bar is three bytes in UTF-8, hence the erase of 3.
      for (std::size_t at; (at = line.find("│")) != std::string::npos;) line.erase(at, 3);
      return std::string(text::trimSpace(line));
    }
    // A readable placeholder rather than an empty string, so a failing EXPECT_EQ names the row
    // that was not found.
    return "(no row with " + std::string(needle) + ")";
  }
  // Delivers an admin_bans reply for room Chess as if it came from the server; as the tests show,
  // this switches the dialog to the ban list.
  void serveBans(std::vector<protocol::Member> bans) {
    protocol::Message m = message("admin_bans");
    m.Room = "Chess";
    m.MemberList = std::move(bans);
    model.Update(serverMsg{m, conn});
  }
};

// Row indexes follow the member order in openAs.
constexpr int64_t rowBoss = 0, rowMe = 1, rowMod = 2, rowBob = 3;

TEST_F(AdminDialogTest, MemberActionsAndTheirRefusals) {
  // An empty sentType means the key must be refused, with exactly that error and nothing sent;
  // otherwise exactly one request of that type, to sentTo, in room Chess.
  struct Case {
    Role role;
    int64_t row;
    std::string key;
    std::string error;
    std::string sentType;  // empty: nothing sent
    std::string sentTo;
  };
  // The Cyrillic keys act as their Latin partners: "л" kicks like "k", "И" bans, "ь" adds a
  // moderator and "К" removes one. Lower- and upper-case Latin keys act alike.
  const std::vector<Case> cases = {
      {Role::owner, rowMe, "k", "Нельзя кикнуть себя", "", ""},
      {Role::owner, rowMe, "B", "Нельзя забанить себя", "", ""},
      {Role::owner, rowMe, "m", "Владелец уже имеет все права", "", ""},
      {Role::owner, rowMod, "M", "Уже модератор", "", ""},
      {Role::owner, rowBob, "r", "Не является модератором", "", ""},
      {Role::owner, rowBob, "л", "", "admin_kick", "bob"},
      {Role::owner, rowBob, "K", "", "admin_kick", "bob"},
      {Role::owner, rowMod, "И", "", "admin_ban", "mod"},
      {Role::owner, rowBob, "ь", "", "admin_add_mod", "bob"},
      {Role::owner, rowMod, "К", "", "admin_remove_mod", "mod"},
      {Role::moderator, rowBob, "m", "Только владелец может назначать модераторов", "", ""},
      {Role::moderator, rowMod, "R", "Только владелец может снимать модераторов", "", ""},
      {Role::moderator, rowMe, "л", "Нельзя кикнуть себя", "", ""},
      {Role::moderator, rowBoss, "b", "", "admin_ban", "boss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " on row " + std::to_string(c.row));
    // Each case starts from an empty record and a freshly opened dialog; the esc at the end closes
    // it so that the next openAs starts over.
    conn->sent.clear();
    openAs(c.role);
    select(c.row);
    // A stale error is seeded so the case checks that a refusal replaces it and a sent request
    // clears it.
    model.modalErr = "old error";
    press(c.key);
    if (c.sentType.empty()) {
      EXPECT_EQ(model.modalErr, c.error);
      EXPECT_TRUE(conn->sent.empty());
    } else {
      EXPECT_EQ(model.modalErr, "") << "a request sent clears the error";
      ASSERT_EQ(conn->sent.size(), 1u);
      EXPECT_EQ(conn->sent[0].Type, c.sentType);
      EXPECT_EQ(conn->sent[0].Room, "Chess");
      EXPECT_EQ(conn->sent[0].To, c.sentTo);
    }
    // The list stays at four after any key, so actions wait for the server instead of editing
    // members locally.
    EXPECT_EQ(model.admin.adminUsers.size(), 4u) << "members change only by the server's list";
    press("esc");
  }
}

// In the ban list a moderator still gets the owner-only refusal for "m", while an owner's member
// actions there send nothing and set no error.
TEST_F(AdminDialogTest, OwnerOnlyRefusalsComeFirstAndOtherwiseNeedTheMemberList) {
  openAs(Role::moderator);
  serveBans({member("eve", "Ева")});
  ASSERT_EQ(model.admin.adminMode, "bans");
  press("m");
  EXPECT_EQ(model.modalErr, "Только владелец может назначать модераторов");
  press("esc");

  openAs(Role::owner);
  serveBans({member("eve", "Ева")});
  for (const char* k : {"m", "r", "k", "b"}) press(k);
  EXPECT_TRUE(conn->sent.empty()) << "member actions need the member list shown";
  EXPECT_EQ(model.modalErr, "");
}

// Unban needs the ban list, which "д" requests just as "l" does. Unbanning removes the entry
// locally at once and pulls the selection back into range (index 1 becomes 0 after zed goes);
// removing the last ban returns to the member list.
TEST_F(AdminDialogTest, UnbanRemovesTheEntryAtOnceAndTheLastOneReturnsToMembers) {
  openAs(Role::moderator);
  press("u");
  EXPECT_TRUE(conn->sent.empty()) << "unban needs the ban list";
  press("д");
  ASSERT_EQ(conn->sent.size(), 1u);
  EXPECT_EQ(conn->sent[0].Type, "admin_list_bans");
  EXPECT_EQ(conn->sent[0].Room, "Chess");
  EXPECT_EQ(conn->sent[0].To, "");
  serveBans({member("eve", "Ева"), member("zed", "Зед")});
  EXPECT_EQ(model.admin.adminMode, "bans");
  // Two downs on a two-entry list: the second one is clamped at index 1.
  press("down");
  press("down");
  EXPECT_EQ(model.admin.adminIdx, 1) << "down stops at the last row";

  press("U");
  ASSERT_EQ(conn->sent.size(), 2u);
  EXPECT_EQ(conn->sent[1].Type, "admin_unban");
  EXPECT_EQ(conn->sent[1].To, "zed");
  ASSERT_EQ(model.admin.adminBans.size(), 1u);
  EXPECT_EQ(model.admin.adminBans[0].Login, "eve");
  EXPECT_EQ(model.admin.adminIdx, 0);
  EXPECT_EQ(model.admin.adminMode, "bans");

  // From the ban list "l" requests that list again instead of going back, so the mode stays bans.
  press("l");
  EXPECT_EQ(conn->sent.back().Type, "admin_list_bans");
  EXPECT_EQ(model.admin.adminMode, "bans") << "the ban list is asked for again";

  press("г");
  EXPECT_EQ(conn->sent.back().To, "eve");
  EXPECT_TRUE(model.admin.adminBans.empty());
  EXPECT_EQ(model.admin.adminMode, "users");
  EXPECT_EQ(model.admin.adminIdx, 0);
}

// With the connection closed, member actions and unban send nothing, set no error and leave the
// ban entry in place.
TEST_F(AdminDialogTest, WithoutAConnectionNothingIsSentOrRefused) {
  openAs(Role::owner);
  conn->open = false;
  select(rowBob);
  for (const char* k : {"k", "b", "m", "l"}) press(k);
  EXPECT_TRUE(conn->sent.empty());
  EXPECT_EQ(model.modalErr, "");
  // Puts the dialog into the ban list by hand, because no list request can go out.
  model.admin.adminMode = "bans";
  model.admin.adminBans = {member("eve", "Ева")};
  model.admin.adminIdx = 0;
  press("u");
  EXPECT_EQ(model.admin.adminBans.size(), 1u);
}

// Up at row 0 and five downs over four rows stay in range. The other listed keys change nothing,
// and esc closes the dialog and resets the mode, the ban list and the error.
TEST_F(AdminDialogTest, MovingClosingAndUnboundKeys) {
  openAs(Role::owner);
  press("up");
  EXPECT_EQ(model.admin.adminIdx, 0);
  for (int i = 0; i < 5; ++i) press("down");
  EXPECT_EQ(model.admin.adminIdx, rowBob);
  for (const char* k : {"t", "T", "x", "enter", "j"}) press(k);
  EXPECT_EQ(model.admin.adminIdx, rowBob);
  EXPECT_TRUE(conn->sent.empty());
  EXPECT_EQ(model.modalErr, "");
  EXPECT_EQ(model.md, modeAdmin);

  serveBans({member("eve", "Ева")});
  model.modalErr = "Уже модератор";
  press("esc");
  EXPECT_EQ(model.md, modeNone);
  EXPECT_EQ(model.admin.adminMode, "users");
  EXPECT_TRUE(model.admin.adminBans.empty());
  EXPECT_EQ(model.modalErr, "");
}

TEST_F(AdminDialogTest, DrawingOfBothListsAndTheHelpLineByRole) {
  // 200 columns keep the help line on one row while its text is checked; the later resize to 80
  // checks the wrapping.
  model.Update(tui::WindowSizeEvent{200, 40});
  openAs(Role::owner);
  select(rowMod);
  model.modalErr = "Уже модератор";
  EXPECT_EQ(rowText("Админка"), "Админка комнаты Chess");
  EXPECT_EQ(rowText("Босс"), "Босс") << "no marks for a plain member";
  // The own row is marked "(вы)" followed by its role; a selected row is prefixed with "> ".
  EXPECT_EQ(rowText("(вы)"), "Я  (вы)  (владелец)");
  EXPECT_EQ(rowText("Мод"), "> Мод  (модератор)");
  // Keys are drawn as small buttons: a blank on each side of the letter.
  EXPECT_EQ(rowText("K  —"),
            "K  — кик,  B  — бан,  M  — сделать модером,  R  — снять модера,  T  — передать "
            "владение,  L  — баны,  Esc  — назад");
  EXPECT_EQ(rowText("Уже"), "Уже модератор");

  // On 80 columns the owner's help line wraps instead of running off the screen.
  model.Update(tui::WindowSizeEvent{80, 24});
  // Every screen line must fit in 80 columns, and the owner's last help item must still appear
  // somewhere on the screen.
  for (const std::string& line : screenLines()) EXPECT_LE(tui::width(line), 80) << line;
  EXPECT_NE(screen().find("передать владение"), std::string::npos) << screen();
  press("esc");

  openAs(Role::moderator);
  // A moderator's help line omits the owner-only M, R and T items, and the selection starts on the
  // first row, the owner "boss".
  EXPECT_EQ(rowText("K  —"), "K  — кик,  B  — бан,  L  — баны,  Esc  — назад");
  EXPECT_EQ(rowText("Босс"), "> Босс  (владелец)");

  // An empty ban list draws a header and the "(никого)" placeholder, and the help line switches to
  // the unban keys.
  serveBans({});
  EXPECT_EQ(rowText("Забаненные"), "Забаненные:");
  EXPECT_EQ(rowText("никого"), "(никого)");
  EXPECT_EQ(rowText("U  —"), "U  — разбан,  L  — к участникам,  Esc  — назад");
  serveBans({member("eve", "Ева"), member("zed", "Зед")});
  EXPECT_EQ(rowText("Ева"), "> Ева");
  EXPECT_EQ(rowText("Зед"), "Зед");
}

}  // namespace
}  // namespace plumo::chat_test
