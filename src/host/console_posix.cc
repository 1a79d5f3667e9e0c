// The console is the terminal on standard input, reached with ANSI sequences. A process whose
// standard input is not a terminal (a script's, or one fed from a file) has no console: it never
// waits for a key, and the keys typed ahead for the shell stay there.
#include "host/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kCursorAnswerMilliseconds =
    500;                                      // a terminal that does not answer by then never will
constexpr int kKeySequenceMilliseconds = 30;  // the rest of a key's escape sequence follows at once

/// The console's handle, opened on first use: the terminal of standard input, opened again for
/// reading and writing (standard input itself when that fails); -1 when standard input is not a
/// terminal. The front end's thread opens and uses it.
int ConsoleHandle() {
  static int handle = -2;
  if (handle == -2) {
    handle = -1;
    if (isatty(STDIN_FILENO) == 1) {
      const char* name = ttyname(STDIN_FILENO);
      if (name) handle = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (handle >= 0 && isatty(handle) != 1) {
        close(handle);
        handle = -1;
      }
      if (handle < 0) handle = STDIN_FILENO;
    }
  }
  return handle;
}

void WriteConsole(const char* text) {
  int handle = ConsoleHandle();
  if (handle < 0) return;
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t written = write(handle, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

/// The settings raw mode replaced and the handle it is on, while it is on (-1 otherwise), for
/// the interrupt handler. Written by the front end's thread (the key wait), read by the handler.
termios settingsBeforeRaw;
volatile sig_atomic_t rawModeHandle = -1;

/// Switches the console to raw input without echo, keeping the previous settings in `saved`.
bool EnterRawMode(int handle, termios* saved) {
  if (tcgetattr(handle, saved) != 0) return false;
  settingsBeforeRaw = *saved;
  rawModeHandle = handle;
  termios raw = *saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(handle, TCSANOW, &raw) == 0) return true;
  rawModeHandle = -1;
  return false;
}

void LeaveRawMode(int handle, const termios& saved) {
  tcsetattr(handle, TCSANOW, &saved);
  rawModeHandle = -1;
}

/// Reads one byte when one arrives within `milliseconds` (-1: wait without limit); -1 otherwise.
int ReadConsoleByte(int handle, int milliseconds) {
  pollfd ready{handle, POLLIN, 0};
  int polled;
  do {
    polled = poll(&ready, 1, milliseconds);
  } while (polled < 0 && errno == EINTR);
  if (polled <= 0) return -1;
  unsigned char byte;
  ssize_t got;
  do {
    got = read(handle, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? byte : -1;
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

/// Reads the terminal's answer "ESC [ row ; column R" to a cursor query, ignoring other input,
/// within a bounded time.
bool ReadCursorAnswer(int handle, int* column, int* row) {
  int64_t deadline = MonotonicMilliseconds() + kCursorAnswerMilliseconds;
  char answer[32];
  size_t fill = 0;
  for (;;) {
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    int byte = ReadConsoleByte(handle, static_cast<int>(left));
    if (byte < 0) return false;
    if (byte == 27) fill = 0;
    if (fill < sizeof answer - 1) answer[fill++] = static_cast<char>(byte);
    if (byte != 'R') continue;
    answer[fill] = '\0';
    if (sscanf(answer, "\x1b[%d;%dR", row, column) == 2) return true;
    fill = 0;
  }
}

}  // namespace

bool ConsolePresent() { return ConsoleHandle() >= 0; }

void ConsoleClearScreen() { WriteConsole("\x1b[2J\x1b[H"); }

void ConsoleClearToEndOfLine() { WriteConsole("\x1b[K"); }

bool ConsoleCursor(int* column, int* row) {
  int handle = ConsoleHandle();
  termios saved;
  if (handle < 0 || !EnterRawMode(handle, &saved)) return false;
  WriteConsole("\x1b[6n");
  bool answered = ReadCursorAnswer(handle, column, row);
  LeaveRawMode(handle, saved);
  return answered;
}

void ConsoleMoveCursor(int column, int row) {
  char sequence[32];
  snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", row < 1 ? 1 : row, column < 1 ? 1 : column);
  WriteConsole(sequence);
}

int ConsoleWaitKey() {
  // What standard output holds comes first, so that a log of both streams reads as the screen.
  fflush(stdout);
  int handle = ConsoleHandle();
  termios saved;
  if (handle < 0 || !EnterRawMode(handle, &saved)) return -1;
  int key = ReadConsoleByte(handle, -1);
  if (key == 27 && ReadConsoleByte(handle, kKeySequenceMilliseconds) >= 0) {
    // A function or cursor key: the rest of its sequence is taken with it, and it reads as the
    // extended-key code 0.
    for (int i = 0; i < 16 && ReadConsoleByte(handle, kKeySequenceMilliseconds) >= 0; ++i) {
    }
    key = 0;
  }
  LeaveRawMode(handle, saved);
  return key;
}

void ConsoleRestoreAfterSignal() {
  const int handle = rawModeHandle;
  if (handle >= 0) tcsetattr(handle, TCSANOW, &settingsBeforeRaw);
}
