#pragma once

#include <memory>
#include <string>

#include "platform/child_process.hpp"

namespace plumo::platform {

// The clipboard as text; the app and tests substitute their own.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text, or "" when there is none or it cannot be read.
  virtual std::string read() = 0;
};

// Asks the first clipboard tool on PATH that answers: wl-paste, xclip, xsel, pbpaste, then
// "powershell -command Get-Clipboard". On Windows: the system clipboard's Unicode text, then
// the same PowerShell command. Each tool is limited in time and output size, so a hung
// tool cannot freeze the screen for long. Blocks the caller meanwhile.
class SystemClipboard final : public Clipboard {
 public:
  explicit SystemClipboard(CaptureLimits limits = {}) : limits_(limits) {}
  std::string read() override;

 private:
  CaptureLimits limits_;
};

// The system clipboard with the default limits.
std::shared_ptr<Clipboard> systemClipboard();

}  // namespace plumo::platform
