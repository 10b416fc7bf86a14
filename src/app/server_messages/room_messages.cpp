/*
 * Applies room-related server messages to the model: room and member lists, room and direct
 * messages, history, typing, kicks and room state changes. The `rooms` map is keyed by the
 * lower-cased room name and holds shared roomInfo records, so each lookup or insert here lowers
 * the name first, and a rename moves the record to its new key. Handlers also keep currentRoom,
 * pendingRoom and pendingCreateRoom in step and, when a history store exists, update the rooms it
 * remembers. Lines reach the message list through addLine, or through addLineForceBottom for the
 * user's own messages.
 */
#include <algorithm>

#include "app/chat/links.hpp"
#include "app/chat/message_text.hpp"
#include "app/model.hpp"
#include "app/theme.hpp"
#include "fmt/format.h"
#include "protocol/notices.hpp"
#include "text/case.hpp"

namespace plumo {

namespace notices = protocol::notices;

namespace {

// The room a room event is about: its `room`, or else the name quoted in its text.
std::string roomNamedBy(const protocol::Message& msg) {
  return msg.Room.empty() ? extractRoomFromQuotes(msg.Text) : msg.Room;
}

// Creates the room's record on first sight with the message's name and owner; an existing record
// keeps its owner unless the message names one. The member list is replaced whole, so an empty
// list in the message empties it.
void updateMemberList(std::map<std::string, std::shared_ptr<roomInfo>>& rooms,
                      const protocol::Message& msg) {
  // operator[] inserts a null pointer for an unknown key, which the branch below fills.
  std::shared_ptr<roomInfo>& info = rooms[text::toLower(msg.Room)];
  if (!info) {
    info = std::make_shared<roomInfo>();
    info->Name = msg.Room;
    info->Owner = msg.Owner;
  } else if (!msg.Owner.empty()) {
    info->Owner = msg.Owner;
  }
  info->MemberList = msg.MemberList;
}

}  // namespace

// Every room named is known from now on; the answer then goes to the open dialog that asked
// for it, or replaces the user's remembered rooms.
void Model::onRooms(const protocol::Message& msg) {
  for (const protocol::RoomInfo& r : msg.RoomsInfo) {
    std::shared_ptr<roomInfo>& info = rooms[text::toLower(r.Name)];
    if (!info) {
      info = std::make_shared<roomInfo>();
      info->Name = r.Name;
    }
  }
  if (roomBrowserOnRooms(msg)) return;
  // Without a history store the named rooms are still known, but nothing is remembered or
  // refreshed.
  if (!history) return;
  std::vector<store::RoomSummary> summaries;
  for (const protocol::RoomInfo& r : msg.RoomsInfo) {
    summaries.push_back({r.Name, r.HasPassword, r.IsOwner, r.IsModerator, r.Closed});
  }
  // The store is replaced and saved before the two lists below are refreshed, so they read the new
  // set of rooms.
  history->ReplaceMyRooms(summaries);
  history->save();
  myRoomsOnRooms();
  deleteListOnRooms();
}

void Model::onMembers(const protocol::Message& msg) {
  updateMemberList(rooms, msg);
  adminOnMembers(msg);
}

void Model::onRoomMsg(const protocol::Message& msg) {
  alertIfForMe(msg, false);
  std::string line = renderHistoryLine(msg);
  // Own lines are recognised case-insensitively by sender and are forced to the bottom; other
  // lines go through addLine.
  if (text::equalFold(msg.From, login)) {
    addLineForceBottom(std::move(line), msg.MsgID);
  } else {
    addLine(std::move(line), msg.MsgID);
  }
  // Only a message carrying a member list updates the members, so one without a list leaves the
  // known members alone.
  if (!msg.MemberList.empty()) updateMemberList(rooms, msg);
}

void Model::onDirectMsg(const protocol::Message& msg) {
  alertIfForMe(msg, true);
  const std::string body = linkify(revertEmoji(msg.Text));
  const std::string timePiece =
      styleMsgTime.render("[" + messageTime(msg.Time, services_.now()) + "]");
  const bool own = text::equalFold(msg.From, login);
  std::string line;
  if (own) {
    // For the user's own message the other party is `Peer`, or `To` when `Peer` is empty; an
    // incoming one shows `Display`, falling back to `From`.
    const std::string& peer = msg.Peer.empty() ? msg.To : msg.Peer;
    line = fmt::format("{} {} → {}: {}", timePiece, styleMyName.render("вы"),
                       styleOtherName.render(peer), body);
  } else {
    const std::string& author = msg.Display.empty() ? msg.From : msg.Display;
    line = fmt::format("{} {} (личное): {}", timePiece, styleOtherName.render(author), body);
  }
  if (own) {
    addLineForceBottom(std::move(line), msg.MsgID);
  } else {
    addLine(std::move(line), msg.MsgID);
  }
}

void Model::onHistory(const protocol::Message& msg) {
  // These three are reset even for an empty answer, which then leaves the shown list and the
  // current room as they were.
  historyLoading = false;
  reconnectRoom.clear();
  hasMoreHistory = msg.HasMore;
  if (msg.Messages.empty()) return;
  std::shared_ptr<roomInfo>& info = rooms[text::toLower(msg.Room)];
  if (!info) {
    info = std::make_shared<roomInfo>();
    info->Name = msg.Room;
  }
  clearMessages();
  currentRoom = msg.Room;
  pendingRoom.clear();
  // `messages` and `msgIDs` are filled in step, so index i of each describes the same line.
  for (const protocol::Message& m : msg.Messages) {
    messages.push_back(renderHistoryLine(m));
    msgIDs.push_back(m.MsgID);
  }
  // The greeting carries id 0, as do the other locally made lines.
  addLine(styleSystem.render(fmt::format("Привет, {}!", display)), 0);
}

void Model::onTyping(const protocol::Message& msg) {
  // Typing in another room or by the user is ignored; the stored time is the last one seen, which
  // expireTypingUsers compares with kTypingExpiry.
  if (!text::equalFold(msg.Room, currentRoom) || text::equalFold(msg.From, login)) return;
  typingUsers[msg.From] = services_.now();
}

void Model::onKicked(const protocol::Message& msg) {
  currentRoom.clear();
  pendingRoom.clear();
  clearMessages();
  if (history) history->ForgetRoom(msg.Room);
  md = modeNone;
  addLine(styleError.render("[X] Вас кикнули из комнаты: " + msg.Room), 0);
}

void Model::onRoomClosed(const protocol::Message& msg, bool closed) {
  // An unknown room gets no record here; the notice is shown either way. `closed` is true for
  // room_closed and false for room_opened.
  if (auto it = rooms.find(text::toLower(roomNamedBy(msg))); it != rooms.end()) {
    it->second->Closed = closed;
  }
  appendSystemLine(msg.Text);
}

void Model::onRoomDeleted(const protocol::Message& msg) {
  const std::string room = roomNamedBy(msg);
  // The store, the current room and the pending room are touched only when a name is resolved and
  // a history store exists; the `rooms` record itself stays.
  if (!room.empty() && history) {
    history->ForgetRoom(room);
    if (text::equalFold(room, currentRoom)) {
      currentRoom.clear();
      clearMessages();
    }
    if (text::equalFold(room, pendingRoom)) pendingRoom.clear();
  }
  appendSystemLine(msg.Text);
}

void Model::onRoomRenamed(const protocol::Message& msg) {
  std::string oldName = msg.OldName;
  std::string newName = msg.NewName;
  // Without `OldName` the message is read as `NewName` holding the old name and `Room` the new
  // one: OldName "", NewName "Lobby", Room "Hall" gives old "Lobby", new "Hall".
  if (oldName.empty()) {
    oldName = msg.NewName;
    newName = msg.Room;
  }
  if (text::equalFold(currentRoom, oldName)) currentRoom = newName;
  if (text::equalFold(pendingRoom, oldName)) pendingRoom = newName;
  const std::string oldKey = text::toLower(oldName);
  if (auto it = rooms.find(oldKey); it != rooms.end()) {
    std::shared_ptr<roomInfo> info = it->second;
    info->Name = newName;
    const std::string newKey = text::toLower(newName);
    // A change of case alone ("lobby" to "Lobby") keeps the key and only updates Name; otherwise
    // the same record moves to the new key.
    if (newKey != oldKey) {
      rooms.erase(it);
      rooms[newKey] = info;
    }
  }
  reloadMyRoomsList();
  appendSystemLine(msg.Text);
}

void Model::onRoomSystemNotice(const protocol::Message& msg) {
  const std::string& t = msg.Text;
  // One loop covers both password notices: the false pass tests for a cleared password, the true
  // pass for a set one, and passes that flag on to the store.
  for (const bool nowProtected : {false, true}) {
    if (!(nowProtected ? notices::isRoomPasswordSet(t) : notices::isRoomPasswordCleared(t))) {
      continue;
    }
    const std::string room = extractRoomFromQuotes(t);
    if (room.empty() || !history) continue;
    history->RoomPasswordChanged(room, nowProtected);
    myRoomsOnPasswordNotice();
  }
  if (notices::isRoomCreated(t)) {
    const std::string room = extractRoomFromQuotes(t);
    if (!room.empty() && history) {
      history->RememberRoom(room, "", true);
      reloadMyRoomsList();
    }
    // The creation is confirmed: a later error about another room must not find it pending.
    if (!room.empty() && text::equalFold(room, pendingCreateRoom)) pendingCreateRoom.clear();
  }
  // The checks are independent, so one notice can match more than one. Entering makes the room
  // current, resets the member cursor and scroll, and remembers the room with the password typed
  // for joining; that password is cleared even when no room name is found.
  if (notices::isRoomEntered(t)) {
    const std::string room = roomNamedBy(msg);
    roomBrowserOnRoomEntered();
    myRoomsOnRoomEntered(room);
    if (!room.empty()) {
      currentRoom = room;
      pendingRoom.clear();
      memberIdx = 0;
      memberScroll = 0;
      if (history) history->RememberRoom(room, pendingJoinPass, false);
      if (text::equalFold(room, pendingCreateRoom)) pendingCreateRoom.clear();
    }
    pendingJoinPass.clear();
  }
}

}  // namespace plumo
