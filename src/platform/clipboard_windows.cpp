#include <windows.h>

#include "platform/clipboard.hpp"
#include "platform/wide_text.hpp"

namespace plumo::platform {

namespace {

std::string withoutTrailingLineBreaks(std::string text) {
  size_t end = text.find_last_not_of("\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The clipboard's Unicode text; none when it holds no text or cannot be opened (another
// program may hold it open for a moment).
std::optional<std::string> windowsClipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = utf8FromWide(std::wstring_view(wide, wcsnlen(wide, GlobalSize(data) / 2)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

std::string utf8FromOemCodePage(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), n);
  return utf8FromWide(wide);
}

}  // namespace

std::string SystemClipboard::read() {
  if (std::optional<std::string> text = windowsClipboardText(); text && !text->empty()) {
    return withoutTrailingLineBreaks(std::move(*text));
  }
  std::optional<std::string> powershell = findOnPath("powershell");
  if (!powershell) return "";
  std::optional<std::string> text =
      runCapturingOutput(*powershell, {"-command", "Get-Clipboard"}, limits_);
  if (!text) return "";
  // Written to a pipe, PowerShell's text is in the console's (OEM) code page.
  return withoutTrailingLineBreaks(utf8FromOemCodePage(*text));
}

std::shared_ptr<Clipboard> systemClipboard() {
  return std::make_shared<SystemClipboard>();
}

}  // namespace plumo::platform
