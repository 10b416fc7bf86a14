#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string_view>

#include "platform/clipboard.hpp"

namespace plumo::platform {
namespace {

// Puts `text` on the system clipboard as another program would (under wine: the clipboard of
// the test's prefix).
bool putOnClipboard(std::wstring_view text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  auto* target = static_cast<wchar_t*>(::GlobalLock(memory));
  std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
  target[text.size()] = L'\0';
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(nullptr)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  const bool put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (!put) ::GlobalFree(memory);  // owned by the clipboard once put
  ::CloseClipboard();
  return put;
}

TEST(WindowsClipboard, GivesTheUnicodeTextWithoutItsTrailingLineBreaks) {
  ASSERT_TRUE(putOnClipboard(L"первая строка\r\nвторая 🙂\r\n\r\n"));
  EXPECT_EQ(SystemClipboard().read(), "первая строка\r\nвторая 🙂");
}

}  // namespace
}  // namespace plumo::platform
