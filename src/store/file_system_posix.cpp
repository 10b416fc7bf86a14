/*
 * Implements the file helpers on POSIX. Folders are created one level at a time with mode 0700.
 * Content is replaced by a temporary file that is written, fsynced, renamed over the target, and
 * followed by an fsync of the folder. Reads accept only regular files. Error texts are built from
 * describeErrno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.hpp"
#include "store/file_system.hpp"

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Error fileError(std::string_view what, const fs::path& p, int err) {
  return Error{std::string(what) + " " + p.string() + ": " + describeErrno(err)};
}

// Writes all of `content`, resuming after partial writes and interruptions.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    // EINTR is retried without losing data. A zero-byte write counts as failure, so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rename is only durable once the folder entry itself is on disk; the new content is
// already complete either way, so a failure here is not reported.
void syncFolder(const fs::path& dir) {
  // An empty parent means the file sits in the current folder, hence ".".
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string describeErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "нет доступа";
    case ENOSPC:
      return "нет места на диске";
    case EDQUOT:
      return "превышена дисковая квота";
    case EROFS:
      return "файловая система доступна только для чтения";
    case ENOENT:
      return "нет такого файла или папки";
    case ENOTDIR:
      return "часть пути не является папкой";
    case EISDIR:
      return "это папка";
    case EIO:
      return "ошибка ввода-вывода";
    case ENAMETOOLONG:
      return "слишком длинное имя";
    default:
      // Any other code falls back to the C library's own text.
      return std::strerror(err);
  }
}

std::optional<Error> makeFolders(const fs::path& dir) {
  // Recursion stops at a folder that already exists, at an empty parent (a bare relative name), or
  // at the root, whose parent_path equals itself.
  if (dir.empty() || isFolder(dir)) return std::nullopt;
  const fs::path parent = dir.parent_path();
  if (parent != dir) {
    if (auto err = makeFolders(parent)) return err;
  }
  // EEXIST counts as success only when a folder is there, which also covers another process
  // creating it at the same moment. A file in the way is reported as ENOTDIR.
  if (::mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(dir))) return std::nullopt;
  return fileError("не удалось создать папку", dir, errno == EEXIST ? ENOTDIR : errno);
}

std::optional<Error> replaceFile(const fs::path& path, std::string_view content) {
  const fs::path dir = path.parent_path();
  // The leading dot and the suffix keep a leftover temporary file out of every file listing.
  std::string temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  // mkostemp rewrites the XXXXXX in place, so temp must be mutable, and it creates the file
  // exclusively.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fileError("не удалось записать файл", path, errno);

  int err = 0;
  // The first failing step stops the chain and its errno is kept. close's error counts only if
  // nothing failed before it. The rename runs only after a successful fsync, so the target never
  // holds partial content.
  if (::fchmod(fd, 0600) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    logf("[store] запись {} не удалась: {}", path.string(), std::strerror(err));
    return fileError("не удалось записать файл", path, err);
  }
  syncFolder(dir);
  return std::nullopt;
}

std::optional<std::string> readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> content;
  // A folder, device or fifo gives none.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    content.emplace();
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // A read error discards everything read so far, and n == 0 marks the end of the file.
      if (n < 0) content.reset();
      if (n <= 0) break;
      content->append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return content;
}

}  // namespace plumo::store
