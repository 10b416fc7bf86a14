/*
 * Finds the program's folders on Windows through the wide-character API and environment,
 * converting each result to UTF-8. folderUsable tests writability by actually creating a probe
 * file, because attribute bits do not reflect the folder's access rules. executableDir grows its
 * buffer until the module path fits.
 */
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/paths.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"

namespace plumo::platform {

namespace fs = std::filesystem;

namespace {

// _wgetenv reads the UTF-16 environment, so non-ASCII values survive the conversion.
std::optional<std::string> nonEmptyEnv(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return utf8FromWide(value);
}

std::string withoutTrailingSeparator(std::wstring dir) {
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return utf8FromWide(dir);
}

// Makes and removes a file in `dir`: on Windows only trying tells whether the folder's access
// rules let this user write there.
bool canWriteInto(const fs::path& dir) {
  const fs::path probe = dir / L".plumo-write-probe";
  // CREATE_NEW fails on an existing file, and delete-on-close removes the probe when the handle
  // closes.
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // An already existing probe file is counted as writable; any other failure is not.
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string tempDir() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // A result above MAX_PATH is the size the path would need, so it did not fit.
  if (n == 0 || n > MAX_PATH) return nonEmptyEnv(L"TEMP").value_or("C:\\Windows\\Temp");
  return withoutTrailingSeparator(std::wstring(buffer, n));
}

std::optional<std::string> homeDir() {
  return nonEmptyEnv(L"USERPROFILE");
}

std::optional<std::string> executableDir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    // A count equal to the buffer size means the path was truncated.
    if (n < buffer.size()) return utf8Of(fs::path(std::wstring(buffer.data(), n)).parent_path());
    buffer.resize(buffer.size() * 2);  // the path was cut: ask again with room for it
  }
}

std::optional<std::string> dataHome() {
  return nonEmptyEnv(L"LOCALAPPDATA");
}

bool folderUsable(const fs::path& dir) {
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && canWriteInto(dir);
  }
  const DWORD error = GetLastError();
  // Errors such as access denied mean unusable; only a missing path goes on to test the parent.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  const fs::path parent = dir.parent_path();
  const DWORD parentAttributes = GetFileAttributesW(parent.c_str());
  // The parent must exist and be a folder, and the probe must succeed there.
  return parentAttributes != INVALID_FILE_ATTRIBUTES &&
         (parentAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && canWriteInto(parent);
}

}  // namespace plumo::platform
