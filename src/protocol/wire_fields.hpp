/*
 * Maps JSON keys to member pointers for Message, Member and RoomInfo. FieldRef lists every member
 * type a field may have, and wireFields<Record>() picks a table at compile time. The reader finds
 * keys in these tables, and slotOf turns a member pointer into the place a value is written.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/message.hpp"

namespace plumo::protocol {

// The wire keys of each record, in the order the encoder writes them; the decoder reads the
// same tables, so a key is named in one place only.
template <class Record>
using FieldRef = std::variant<std::string Record::*, bool Record::*, std::int64_t Record::*,
                              std::vector<Message> Record::*, std::vector<Member> Record::*,
                              std::vector<RoomInfo> Record::*>;

template <class Record>
struct WireField {
  std::string_view key;
  FieldRef<Record> member;
  bool alwaysWritten = false;  // otherwise left out when empty, 0, false or an empty list
};

// The array size, 26, equals the entries listed. Only "type" is written even when empty.
inline constexpr std::array<WireField<Message>, 26> kMessageFields{{
    {"type", &Message::Type, true},
    {"id", &Message::ID},
    {"login", &Message::Login},
    {"displayName", &Message::DisplayName},
    {"email", &Message::Email},
    {"from", &Message::From},
    {"to", &Message::To},
    {"display", &Message::Display},
    {"room", &Message::Room},
    {"peer", &Message::Peer},
    {"password", &Message::Password},
    {"text", &Message::Text},
    {"time", &Message::Time},
    {"roomsInfo", &Message::RoomsInfo},
    {"memberList", &Message::MemberList},
    {"owner", &Message::Owner},
    {"oldName", &Message::OldName},
    {"newName", &Message::NewName},
    {"newPassword", &Message::NewPassword},
    {"clearPassword", &Message::ClearPassword},
    {"msgId", &Message::MsgID},
    {"beforeId", &Message::BeforeID},
    {"limit", &Message::Limit},
    {"hasMore", &Message::HasMore},
    {"messages", &Message::Messages},
    {"code", &Message::Code},
}};

// A member always carries "login" and "display".
inline constexpr std::array<WireField<Member>, 5> kMemberFields{{
    {"id", &Member::ID},
    {"login", &Member::Login, true},
    {"display", &Member::Display, true},
    {"isOwner", &Member::IsOwner},
    {"isModerator", &Member::IsModerator},
}};

// A room summary always carries "name".
inline constexpr std::array<WireField<RoomInfo>, 9> kRoomInfoFields{{
    {"name", &RoomInfo::Name, true},
    {"owner", &RoomInfo::Owner},
    {"isOwner", &RoomInfo::IsOwner},
    {"membersCount", &RoomInfo::MembersCount},
    {"closed", &RoomInfo::Closed},
    {"direct", &RoomInfo::Direct},
    {"hasPassword", &RoomInfo::HasPassword},
    {"peer", &RoomInfo::Peer},
    {"isModerator", &RoomInfo::IsModerator},
}};

// Any record other than Message or Member gets the RoomInfo table.
template <class Record>
constexpr const auto& wireFields() {
  if constexpr (std::is_same_v<Record, Message>) {
    return kMessageFields;
  } else if constexpr (std::is_same_v<Record, Member>) {
    return kMemberFields;
  } else {
    return kRoomInfoFields;
  }
}

}  // namespace plumo::protocol
