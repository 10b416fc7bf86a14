/*
 * Appends letters to the outbox file, opening it anew for each letter and closing it afterwards.
 * openOutbox is shared by appendToOutbox and outboxUsable, so both apply the same checks: the file
 * is created owner-only, a symbolic link is refused, and only a regular file is accepted.
 */
#include "core/outbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/log.hpp"

namespace plumo::server {

namespace {

// A descriptor for appending, or -1 with a log line.
int openOutbox(const std::string& path) {
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    serverLogf("[outbox] cannot open {}: {}", path, std::strerror(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    serverLogf("[outbox] {} is not a regular file", path);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool appendToOutbox(const std::string& path, std::string_view letter) {
  const int fd = openOutbox(path);
  if (fd < 0) return false;
  // A short write counts as a failure; O_APPEND places the bytes at the end of the file.
  const bool written =
      ::write(fd, letter.data(), letter.size()) == static_cast<ssize_t>(letter.size());
  if (!written) serverLogf("[outbox] cannot write {}: {}", path, std::strerror(errno));
  // A failed close also reports the letter as not written.
  return ::close(fd) == 0 && written;
}

bool outboxUsable(const std::string& path) {
  const int fd = openOutbox(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace plumo::server
