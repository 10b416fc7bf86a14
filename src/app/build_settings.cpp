/*
 * Returns the server address fixed at build time as a string.
 */
#include "app/build_settings.hpp"

namespace plumo {

std::string defaultServerAddress() {
  return PLUMO_DEFAULT_SERVER;
}

}  // namespace plumo
