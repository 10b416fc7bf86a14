#pragma once

#include <cstddef>

// Lengths, in characters (code points), to which both ends hold what users type: the client's
// forms refuse more, and the server refuses what a client could not have sent.
namespace plumo::protocol::limits {

inline constexpr std::size_t kLoginChars = 32;
inline constexpr std::size_t kDisplayNameChars = 32;
inline constexpr std::size_t kEmailChars = 256;
inline constexpr std::size_t kRoomNameChars = 50;
inline constexpr std::size_t kMessageChars = 500;

// Passwords, of an account or of a room, are at least this long; a room password may also be
// empty, which means the room has none.
inline constexpr std::size_t kMinPasswordChars = 4;
inline constexpr std::size_t kMinRoomPasswordChars = 4;

}  // namespace plumo::protocol::limits
