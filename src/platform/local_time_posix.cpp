/*
 * Local calendar time through the reentrant POSIX localtime_r.
 */
#include "platform/local_time.hpp"

namespace plumo::platform {

std::tm localTime(std::time_t seconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

}  // namespace plumo::platform
