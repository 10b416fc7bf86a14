#pragma once

#include <string>
#include <string_view>

namespace plumo::server {

// The server sends no mail: letters are appended to a file in the data folder, created
// owner-only. Only a regular file is used, and opening it never waits (a FIFO in its place
// would otherwise hold up the server until someone read it).

// Appends `letter`; false, with a log line, when it was not written whole.
bool appendToOutbox(const std::string& path, std::string_view letter);

// True when a letter could be appended now; nothing is written.
bool outboxUsable(const std::string& path);

}  // namespace plumo::server
