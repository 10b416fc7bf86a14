#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plumo::protocol {

// A room member, or a banned user in "admin_bans".
struct Member {
  std::string ID{};
  std::string Login{};
  std::string Display{};
  bool IsOwner = false;
  bool IsModerator = false;

  bool operator==(const Member&) const = default;
};

// A room summary as the server lists it for the receiving user.
struct RoomInfo {
  std::string Name{};
  std::string Owner{};
  bool IsOwner = false;
  std::int64_t MembersCount = 0;
  bool Closed = false;
  bool Direct = false;
  bool HasPassword = false;
  std::string Peer{};
  bool IsModerator = false;

  bool operator==(const RoomInfo&) const = default;
};

// One message of the wire in either direction; `Type` says which of the other fields matter.
struct Message {
  std::string Type{};
  std::string ID{};
  std::string Login{};
  std::string DisplayName{};
  std::string Email{};
  std::string From{};
  std::string To{};
  std::string Display{};
  std::string Room{};
  std::string Peer{};
  std::string Password{};
  std::string Text{};
  std::string Time{};
  std::vector<RoomInfo> RoomsInfo{};
  std::vector<Member> MemberList{};
  std::string Owner{};
  std::string OldName{};
  std::string NewName{};
  std::string NewPassword{};
  bool ClearPassword = false;
  std::int64_t MsgID = 0;
  std::int64_t BeforeID = 0;
  std::int64_t Limit = 0;
  bool HasMore = false;
  std::vector<Message> Messages{};
  std::string Code{};

  bool operator==(const Message&) const = default;
};

}  // namespace plumo::protocol
