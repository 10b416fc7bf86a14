#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/credential_store.hpp"
#include "store/profile.hpp"

namespace plumo::store {

// A room the user belongs to, as remembered on this computer.
struct RoomEntry {
  std::string Name;      // with the letter case last seen
  std::string Password;  // kept in the credential store, never in the file
  bool HasPassword = false;
  bool IsAdmin = false;  // the user owns the room
  bool IsModerator = false;
  bool Closed = false;
};

// One room of a server room list, as far as the remembered rooms need it.
struct RoomSummary {
  std::string Name;
  bool HasPassword = false;
  bool IsOwner = false;
  bool IsModerator = false;
  bool Closed = false;
};

// The rooms remembered for one login, written through to its history file and the credential
// store on every change. Room names are taken in any letter case; the maps are keyed by the
// lower-case name. Used from the event loop only.
class History {
 public:
  using RoomLines = std::map<std::string, std::vector<std::string>>;
  using RoomMap = std::map<std::string, RoomEntry>;

  // Writes the file and makes the credential store hold exactly the non-empty passwords of
  // the remembered rooms. Failures are logged and otherwise ignored.
  void save();

  // Adds or updates the room. An empty password keeps the remembered one; isAdmin false keeps
  // the admin flag as it was.
  void RememberRoom(std::string_view room, std::string_view password, bool isAdmin);
  // Every remembered room, ordered by lower-case name.
  std::vector<RoomEntry> MyRoomsList() const;
  // The remembered password, when there is a non-empty one.
  std::optional<std::string> RoomPassword(std::string_view room) const;
  // Drops the room's entry and its lines.
  void ForgetRoom(std::string_view room);
  // Replaces the remembered rooms with those of a server room list; a room that stays keeps
  // its remembered password.
  void ReplaceMyRooms(const std::vector<RoomSummary>& rooms);
  // The room's password was set, changed (nowProtected) or removed on the server: the
  // remembered password is void either way. An unknown room is not added.
  void RoomPasswordChanged(std::string_view room, bool nowProtected);

  const RoomLines& Data() const { return data_; }
  const RoomMap& MyRooms() const { return myRooms_; }
  // None for a login that cannot have a file: the store then lives in memory only.
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  friend History loadHistory(const ProfileStore& store, std::string_view login);

  void storeRoomPasswords();

  std::optional<std::filesystem::path> file_;
  std::string owner_;  // lower-case login
  std::shared_ptr<CredentialStore> credentials_;
  RoomLines data_;
  RoomMap myRooms_;
  // "password" values of an old file that the credential store has not taken over yet; they
  // stay in the file until it has, so that no saved password is ever lost.
  std::map<std::string, std::string> unmovedPasswords_;
  // Rooms whose remembered password could not be read because the credential store did not
  // answer: their entries are kept until the room is forgotten or gets a new password.
  std::set<std::string> roomsNotRead_;
};

// Opens the store of `login` (creating the profile folder); never fails: a missing or
// unreadable file gives an empty store.
History loadHistory(const ProfileStore& store, std::string_view login);

}  // namespace plumo::store
