#pragma once

#include <ctime>

namespace plumo::platform {

// The calendar time in the system's time zone, thread-safe.
std::tm localTime(std::time_t seconds);

}  // namespace plumo::platform
