/*
 * Implements the same file helpers with wide-character Win32 calls. Folders are created level by
 * level. Content is replaced by writing a uniquely named temporary file, flushing it, and moving
 * it over the target with write-through. Reads accept only disk files. The File guard closes every
 * handle, and describeError turns error codes into text.
 */
#include <windows.h>

#include <atomic>

#include "platform/log.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_system.hpp"

namespace plumo::store {

namespace fs = std::filesystem;

namespace {

std::string describeError(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "нет доступа";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "нет места на диске";
    case ERROR_WRITE_PROTECT:
      return "файловая система доступна только для чтения";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "нет такого файла или папки";
    case ERROR_DIRECTORY:
      return "часть пути не является папкой";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
      return "слишком длинное или недопустимое имя";
    default:
      // An unlisted code keeps its number in the text.
      return "ошибка Windows " + std::to_string(error);
  }
}

Error fileError(std::string_view what, const fs::path& p, DWORD error) {
  return Error{std::string(what) + " " + platform::utf8Of(p) + ": " + describeError(error)};
}

bool isFolder(const fs::path& p) {
  const DWORD attributes = GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Owns one handle and closes it on scope exit unless it is INVALID_HANDLE_VALUE, so every return
// path releases it.
struct File {
  HANDLE h;
  ~File() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool writeAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD length, so content is written in chunks of at most 1 MiB. A
    // zero-byte write counts as failure to avoid an endless loop.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 20));
    if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

// A name for the temporary file no other writer in this process or another one uses.
fs::path temporaryBeside(const fs::path& path) {
  // The process id separates processes and the atomic counter separates threads, giving names such
  // as ".profile_x.json.tmp-4120-0".
  static std::atomic<unsigned> counter{0};
  const std::wstring suffix = L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1));
  return path.parent_path() / (L"." + path.filename().wstring() + suffix);
}

}  // namespace

std::optional<Error> makeFolders(const fs::path& dir) {
  if (dir.empty() || isFolder(dir)) return std::nullopt;
  const fs::path parent = dir.parent_path();
  // Recurses up to the first folder that exists or to the root, whose parent_path equals itself.
  if (parent != dir) {
    if (auto err = makeFolders(parent)) return err;
  }
  if (CreateDirectoryW(dir.c_str(), nullptr)) return std::nullopt;
  const DWORD error = GetLastError();
  // Also accepts a folder created by someone else in the meantime. A file in the way is reported
  // as ERROR_DIRECTORY.
  if (error == ERROR_ALREADY_EXISTS && isFolder(dir)) return std::nullopt;
  return fileError("не удалось создать папку", dir,
                   error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
}

// The leading dot and the suffix keep a leftover temporary file out of every file listing. The
// file inherits the access rules of the profile folder, which on Windows belongs to the user.
std::optional<Error> replaceFile(const fs::path& path, std::string_view content) {
  const fs::path temp = temporaryBeside(path);
  DWORD error = 0;
  {
    // CREATE_NEW fails rather than reuse an existing file, and share mode 0 keeps anyone else from
    // opening it while it is written.
    File file{CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE)
      return fileError("не удалось записать файл", path, GetLastError());
    // The error is read right after the failing call. This block closes the handle before
    // MoveFileExW renames the file.
    if (!writeAll(file.h, content) || !FlushFileBuffers(file.h)) error = GetLastError();
  }
  // With MOVEFILE_WRITE_THROUGH the call returns only once the move is on disk, which does the
  // work of the POSIX folder sync.
  if (error == 0 && !MoveFileExW(temp.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) {
    // The temporary file is deleted after a failed write, flush or move.
    DeleteFileW(temp.c_str());
    logf("[store] запись {} не удалась: {}", platform::utf8Of(path), describeError(error));
    return fileError("не удалось записать файл", path, error);
  }
  return std::nullopt;
}

std::optional<std::string> readFile(const fs::path& path) {
  File file{CreateFileW(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  // FILE_TYPE_DISK rules out pipes and devices. The share flags let the file be read while another
  // writer replaces it.
  if (file.h == INVALID_HANDLE_VALUE || GetFileType(file.h) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  std::string content;
  char buf[8192];
  for (;;) {
    DWORD n = 0;
    // A failed read gives none rather than partial content, and n == 0 marks the end of the file.
    if (!ReadFile(file.h, buf, sizeof buf, &n, nullptr)) return std::nullopt;
    if (n == 0) return content;
    content.append(buf, n);
  }
}

}  // namespace plumo::store
