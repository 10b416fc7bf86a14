// A tiny full-screen program that the harness's own tests drive: it switches to the alternate
// screen in raw mode, draws styled text, reports each key it reads, and on "q" restores the
// terminal (unless started with "leave-raw") and exits with status 7.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void put(const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string hex(const char* bytes, size_t n) {
  std::string out;
  char part[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(part, sizeof part, "%s%02x", i ? " " : "", static_cast<unsigned char>(bytes[i]));
    out += part;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool leaveRaw = argc > 1 && std::strcmp(argv[1], "leave-raw") == 0;
  termios saved{};
  ::tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  ::cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  put("\x1b[?1049h\x1b[2J\x1b[H");
  put("\x1b[1;38;5;205mPINK\x1b[0m plain\r\n");
  put("\x1b[3;48;5;22mGREEN\x1b[0m \x1b[31mred\x1b[0m\r\n");
  put("ширина 世界!\r\n");

  char buf[64];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    if (n == 1 && buf[0] == 'q') break;
    if (n == 1 && buf[0] == 'b') {
      put(std::string(100, '#'));  // exactly 100 bytes, for byte counting
      continue;
    }
    put("\x1b[6;1H\x1b[2Kkey: " + hex(buf, static_cast<size_t>(n)));
  }

  if (!leaveRaw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  put("\x1b[?1049l");
  put(leaveRaw ? "bye\r\n" : "bye\n");
  return 7;
}
