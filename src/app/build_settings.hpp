#pragma once

#include <string>

namespace plumo {

// The server address a new settings form starts with (a build setting).
std::string defaultServerAddress();

}  // namespace plumo
