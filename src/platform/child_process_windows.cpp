/*
 * Runs a program found on PATH and collects its standard output, on Windows. findOnPath tries each
 * PATH folder with the bare name, or with each PATHEXT suffix when the name has no dot. start
 * creates a pipe and a NUL handle for the child to inherit, and a job object that kills its
 * processes when closed. It launches the program suspended, puts it in the job, then resumes it.
 * runCapturingOutput then checks for exit every 10 ms and drains the pipe with PeekNamedPipe. On
 * timeout or too much output it terminates the job.
 */
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/child_process.hpp"
#include "platform/wide_text.hpp"

namespace plumo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Move-only owner of one handle. INVALID_HANDLE_VALUE is stored as nullptr, so a single null check
// covers both ways the API reports failure.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != nullptr) CloseHandle(h);
  }
};

// Checks only that the path exists and is not a folder; unlike the POSIX version, there is no
// executable-permission test.
bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Empty entries are dropped. For example, L"a;;b;" gives {"a", "b"}.
std::vector<std::wstring> splitList(std::wstring_view list) {
  std::vector<std::wstring> parts;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(L';'), list.size());
    if (end > 0) parts.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return parts;
}

// One argument as the C runtime of the child splits its command line back: in quotes when it
// has blanks or quotes, a quote escaped by a backslash, and backslashes before a quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument falls through and becomes "", so it still counts as one argument.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring commandLine(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line;
  // The program path is quoted as the first word, which the child reads as argv[0]; the path is
  // also passed separately to CreateProcessW.
  appendQuoted(line, program);
  for (const std::string& arg : args) {
    line += L' ';
    appendQuoted(line, wideFromUtf8(arg));
  }
  return line;
}

enum class ReadState { open, eof, overLimit };

// Reads what the pipe holds now without blocking.
ReadState drain(HANDLE pipe, std::string& out, size_t limit) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return ReadState::eof;
    if (available == 0) return ReadState::open;
    char buf[65536];
    DWORD n = 0;
    if (!ReadFile(pipe, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr) || n == 0) {
      return ReadState::eof;
    }
    out.append(buf, n);
    if (out.size() > limit) return ReadState::overLimit;
  }
}

struct Child {
  Handle job;
  Handle process;
  Handle output;  // our end of its standard output
};

// Starts the program in a job of its own, so that a timeout also ends whatever it started.
std::optional<Child> start(const std::string& program, const std::vector<std::string>& args) {
  // Both pipe ends and NUL are created inheritable. The read end is then made non-inheritable, so
  // the child never holds our end.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::nullopt;
  Child child;
  child.output.h = readEnd;
  // Our copy of the child's end closes when start returns. After that, the pipe ends only when the
  // child and its descendants close theirs.
  Handle childEnd(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, OPEN_EXISTING, 0, nullptr));
  if (nul.h == nullptr) return std::nullopt;

  child.job.h = CreateJobObjectW(nullptr, nullptr);
  if (child.job.h == nullptr) return std::nullopt;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the last handle to the job ends every process still in it. This happens whenever the
  // Child is destroyed, on success too, so leftover descendants are ended.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(child.job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.h;
  startup.hStdOutput = childEnd.h;
  startup.hStdError = nul.h;
  const std::wstring path = wideFromUtf8(program);
  std::wstring line = commandLine(path, args);
  PROCESS_INFORMATION info{};
  // Handle inheritance must be on for the standard handles to reach the child. Starting suspended
  // puts the process in the job before it can start anything outside it.
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return std::nullopt;
  }
  child.process.h = info.hProcess;
  // The thread handle is needed only to resume the process; it closes when start returns.
  Handle thread(info.hThread);
  AssignProcessToJobObject(child.job.h, info.hProcess);
  ResumeThread(info.hThread);
  return child;
}

}  // namespace

std::optional<std::string> findOnPath(const std::string& name) {
  const wchar_t* path = ::_wgetenv(L"PATH");
  if (path == nullptr || name.empty() || name.find_first_of("/\\:") != std::string::npos) {
    return std::nullopt;
  }
  const std::wstring wideName = wideFromUtf8(name);
  std::vector<std::wstring> suffixes{L""};
  if (wideName.find(L'.') == std::wstring::npos) {
    const wchar_t* pathExt = ::_wgetenv(L"PATHEXT");
    suffixes = splitList(pathExt != nullptr ? pathExt : L".COM;.EXE;.BAT;.CMD");
  }
  for (const std::wstring& folder : splitList(path)) {
    for (const std::wstring& suffix : suffixes) {
      std::wstring candidate = folder + L"\\" + wideName + suffix;
      if (isFile(candidate)) return utf8FromWide(candidate);
    }
  }
  return std::nullopt;
}

std::optional<std::string> runCapturingOutput(const std::string& program,
                                              const std::vector<std::string>& args,
                                              CaptureLimits limits) {
  std::optional<Child> child = start(program, args);
  if (!child) return std::nullopt;

  const Clock::time_point deadline = Clock::now() + limits.time;
  std::string out;
  ReadState reading = ReadState::open;
  for (;;) {
    // A zero timeout only checks whether the process has exited, without waiting.
    const bool exited = WaitForSingleObject(child->process.h, 0) == WAIT_OBJECT_0;
    if (exited) {
      // Whatever it wrote is in the pipe by now; something it started may hold the pipe open
      // for longer, so do not wait for the end of the stream.
      if (reading == ReadState::open) reading = drain(child->output.h, out, limits.outputBytes);
      break;
    }
    if (Clock::now() >= deadline || reading == ReadState::overLimit) {
      TerminateJobObject(child->job.h, 1);
      return std::nullopt;
    }
    if (reading == ReadState::open) reading = drain(child->output.h, out, limits.outputBytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Starts at 1 so that a failed GetExitCodeProcess counts as failure.
  DWORD status = 1;
  GetExitCodeProcess(child->process.h, &status);
  if (reading == ReadState::overLimit || status != 0) return std::nullopt;
  return out;
}

}  // namespace plumo::platform
