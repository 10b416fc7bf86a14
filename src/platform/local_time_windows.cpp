/*
 * Local calendar time through the reentrant Windows localtime_s.
 */
#include "platform/local_time.hpp"

namespace plumo::platform {

std::tm localTime(std::time_t seconds) {
  std::tm local{};
  ::localtime_s(&local, &seconds);
  return local;
}

}  // namespace plumo::platform
