/*
 * Holds one login's remembered rooms and the lines stored per room, read from the login's JSON
 * history file by loadHistory and written back by save after every change. Room passwords belong
 * in the credential store under the lower-case login and room name: loadHistory fills them into
 * the entries, and save pushes them to the store before it rewrites the file. A password the store
 * has not yet accepted is held in unmovedPasswords_ and still written into the file. Rooms whose
 * lookup got no answer are held in roomsNotRead_ so that save does not delete their stored entry.
 */
#include "store/history.hpp"

#include <algorithm>
#include <set>

#include "platform/log.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_names.hpp"
#include "store/file_system.hpp"
#include "store/history_format.hpp"
#include "text/case.hpp"

namespace plumo::store {

History loadHistory(const ProfileStore& store, std::string_view login) {
  History h;
  auto name = fileNameOf(kHistoryPrefix, login);
  // A login with no file name gets a store that lives in memory only: file_ stays empty, so save
  // returns before it touches the file or the credential store.
  if (!name) return h;
  const auto dir = store.profileDir();
  (void)makeFolders(dir);  // a folder that cannot be made shows up as a failed save
  h.file_ = dir / platform::pathFromUtf8(*name);
  h.owner_ = text::toLower(login);
  h.credentials_ = store.credentials();

  auto text = readFile(*h.file_);
  if (!text) return h;
  HistoryContent content = decodeHistory(*text);
  h.data_ = std::move(content.data);
  h.myRooms_ = std::move(content.myRooms);
  // The store's secret wins over the file's "password". A file password with no store entry
  // becomes unmoved: for example, room "a" with "x" in the file and nothing stored gives Password
  // "x" and unmovedPasswords_["a"] = "x". If there is neither a secret nor a file password and the
  // store did not answer, the room is marked not read.
  for (auto& [room, entry] : h.myRooms_) {
    Lookup saved = h.credentials_->read({h.owner_, room});
    if (saved.secret) {
      entry.Password = std::move(*saved.secret);
    } else if (!entry.Password.empty()) {
      h.unmovedPasswords_[room] = entry.Password;
    } else if (!saved.answered) {
      h.roomsNotRead_.insert(room);
    }
  }
  return h;
}

void History::storeRoomPasswords() {
  // Collects the rooms whose store entry must survive: each room with a non-empty password, plus
  // each password-less room whose lookup went unanswered.
  std::set<std::string> kept;
  for (const auto& [room, entry] : myRooms_) {
    if (entry.Password.empty()) {
      if (roomsNotRead_.contains(room)) kept.insert(room);
      continue;
    }
    kept.insert(room);
    // A failed write leaves the room in both side sets, so its old file password is written again
    // and the entry stays protected.
    if (auto err = credentials_->write({owner_, room}, entry.Password)) {
      logf("[store] пароль комнаты {} не сохранён: {}", room, err->text);
    } else {
      unmovedPasswords_.erase(room);
      roomsNotRead_.erase(room);
    }
  }
  // Rooms that are no longer remembered lose their unmoved password and their not-read mark.
  std::erase_if(unmovedPasswords_, [&](const auto& item) { return !kept.contains(item.first); });
  std::erase_if(roomsNotRead_, [&](const std::string& room) { return !kept.contains(room); });
  // When roomsOf gets no answer it yields an empty list, so nothing is removed.
  for (const auto& room : credentials_->roomsOf(owner_).value_or(std::vector<std::string>{})) {
    if (!kept.contains(room)) (void)credentials_->remove({owner_, room});
  }
}

void History::save() {
  if (!file_) return;
  // The store goes first: a successful write clears the room from unmovedPasswords_, and only then
  // does encoding leave that password out of the file.
  storeRoomPasswords();
  if (auto err = replaceFile(*file_, encodeHistory(data_, myRooms_, unmovedPasswords_))) {
    logf("[store] история не сохранена: {}", err->text);
  }
}

void History::RememberRoom(std::string_view room, std::string_view password, bool isAdmin) {
  // The key is lower-case while Name takes the spelling given. "Chat" followed by "CHAT" updates
  // one entry, which then shows "CHAT".
  RoomEntry& entry = myRooms_[text::toLower(room)];
  entry.Name = std::string(room);
  if (!password.empty()) entry.Password = std::string(password);
  if (isAdmin) entry.IsAdmin = true;
  save();
}

std::vector<RoomEntry> History::MyRoomsList() const {
  std::vector<std::pair<std::string, RoomEntry>> keyed;
  // Sorts on the lower-cased Name rather than the map key. The stable sort keeps map order among
  // equal names.
  for (const auto& [room, entry] : myRooms_) keyed.emplace_back(text::toLower(entry.Name), entry);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RoomEntry> list;
  for (auto& item : keyed) list.push_back(std::move(item.second));
  return list;
}

std::optional<std::string> History::RoomPassword(std::string_view room) const {
  auto it = myRooms_.find(text::toLower(room));
  if (it == myRooms_.end() || it->second.Password.empty()) return std::nullopt;
  return it->second.Password;
}

void History::ForgetRoom(std::string_view room) {
  const std::string key = text::toLower(room);
  data_.erase(key);
  myRooms_.erase(key);
  save();
}

void History::ReplaceMyRooms(const std::vector<RoomSummary>& rooms) {
  RoomMap replaced;
  for (const auto& summary : rooms) {
    const std::string key = text::toLower(summary.Name);
    RoomEntry entry{.Name = summary.Name,
                    .Password = {},
                    .HasPassword = summary.HasPassword,
                    .IsAdmin = summary.IsOwner,
                    .IsModerator = summary.IsModerator,
                    .Closed = summary.Closed};
    // Server flags come from the summary, while the remembered password carries over. Rooms
    // missing from the list are dropped, and the save that follows removes their stored passwords.
    if (auto old = myRooms_.find(key); old != myRooms_.end()) entry.Password = old->second.Password;
    replaced[key] = std::move(entry);
  }
  myRooms_ = std::move(replaced);
  save();
}

void History::RoomPasswordChanged(std::string_view room, bool nowProtected) {
  auto it = myRooms_.find(text::toLower(room));
  if (it == myRooms_.end()) return;
  it->second.HasPassword = nowProtected;
  // Clearing the password and the not-read mark takes the room out of the kept set, so save
  // removes its stored entry.
  it->second.Password.clear();
  roomsNotRead_.erase(it->first);
  save();
}

}  // namespace plumo::store
