/*
 * Opens for appending; O_NOFOLLOW refuses a link, O_CLOEXEC keeps children out.
 */
#include <fcntl.h>

#include "platform/log_file.hpp"

namespace plumo::platform {

int openLogDescriptor(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace plumo::platform
