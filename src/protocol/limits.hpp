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

}  // namespace plumo::protocol::limits
