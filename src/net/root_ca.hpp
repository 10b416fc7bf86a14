#pragma once

#include <string_view>

namespace plumo::net {

// The root certificate built into the client (PEM); the only root its connections trust.
// Which certificate is a build setting (PLUMO_ROOT_CA_PEM).
std::string_view rootCaPem();

}  // namespace plumo::net
