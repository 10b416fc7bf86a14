/*
 * Pairs a Failure with strerror's text for errno as it stands at the call.
 */
#include "tui/runtime_error.hpp"

#include <cerrno>
#include <cstring>

namespace plumo::tui {

RuntimeError systemError(Failure failure) {
  return {failure, std::strerror(errno)};
}

}  // namespace plumo::tui
