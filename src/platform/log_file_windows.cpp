/*
 * Opens the log through the wide-character API so UTF-8 names survive. A reparse point is checked
 * for and refused before _wopen could follow it.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/log_file.hpp"
#include "platform/wide_text.hpp"

namespace plumo::platform {

int openLogDescriptor(const std::string& path) {
  const std::wstring wide = wideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A missing file has no attributes and passes here, so _wopen creates it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return -1;
  }
  // _O_BINARY writes line feeds unchanged; _O_NOINHERIT keeps child processes from holding the
  // file.
  return ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

}  // namespace plumo::platform
