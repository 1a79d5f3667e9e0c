// The console on Windows: the console window of standard input, reached through the console API
// (its screen buffer through CONOUT$, so that it is found when standard output is redirected),
// keys through _getch. A process whose standard input is not a console (a script's, or one fed
// from a file) has none: it never waits for a key.
#include "host/console.h"

#include <conio.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {

/// The input mode _getch replaces while it waits, for the interrupt handler; 0 otherwise. Written
/// by the front end's thread (the key wait), read by the console's control handler thread.
std::atomic<HANDLE> waitingInput{nullptr};
DWORD inputModeBeforeWait = 0;

/// True when standard input is a console.
bool StandardInputIsConsole() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

/// The console's screen buffer, opened on first use; INVALID_HANDLE_VALUE without a console.
HANDLE ConsoleOutput() {
  static HANDLE handle = nullptr;
  if (handle == nullptr) {
    handle = INVALID_HANDLE_VALUE;
    if (StandardInputIsConsole()) {
      handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle != INVALID_HANDLE_VALUE && !GetConsoleScreenBufferInfo(handle, &info)) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
  }
  return handle;
}

bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO* info) {
  HANDLE handle = ConsoleOutput();
  return handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, info);
}

/// Blanks `count` cells from `from`, in the current colours.
void Blank(const CONSOLE_SCREEN_BUFFER_INFO& info, COORD from, DWORD count) {
  DWORD done;
  FillConsoleOutputCharacterW(ConsoleOutput(), L' ', count, from, &done);
  FillConsoleOutputAttribute(ConsoleOutput(), info.wAttributes, count, from, &done);
}

/// True when the process has console input to wait on.
bool HasConsoleInput() {
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  DWORD mode;
  bool console = GetConsoleMode(input, &mode) != 0;
  CloseHandle(input);
  return console;
}

}  // namespace

bool ConsolePresent() { return ConsoleOutput() != INVALID_HANDLE_VALUE; }

void ConsoleClearScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(&info)) return;
  // The visible window is cleared, and the cursor goes to its top left corner.
  SHORT width = info.srWindow.Right - info.srWindow.Left + 1;
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    Blank(info, COORD{info.srWindow.Left, row}, static_cast<DWORD>(width));
  }
  SetConsoleCursorPosition(ConsoleOutput(), COORD{info.srWindow.Left, info.srWindow.Top});
}

void ConsoleClearToEndOfLine() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(&info)) return;
  SHORT left = info.dwSize.X - info.dwCursorPosition.X;
  if (left > 0) Blank(info, info.dwCursorPosition, static_cast<DWORD>(left));
}

bool ConsoleCursor(int* column, int* row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(&info)) return false;
  *column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  *row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  return true;
}

void ConsoleMoveCursor(int column, int row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!ScreenInfo(&info)) return;
  int x = info.srWindow.Left + (column < 1 ? 1 : column) - 1;
  int y = info.srWindow.Top + (row < 1 ? 1 : row) - 1;
  if (x >= info.dwSize.X) x = info.dwSize.X - 1;
  if (y >= info.dwSize.Y) y = info.dwSize.Y - 1;
  SetConsoleCursorPosition(ConsoleOutput(), COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

int ConsoleWaitKey() {
  // What standard output holds comes first, so that a log of both streams reads as the screen.
  fflush(stdout);
  if (!StandardInputIsConsole()) return -1;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleMode(input, &inputModeBeforeWait)) waitingInput = input;
  int key = _getch();
  if (key == 0 || key == 0xE0) {
    // A function or cursor key: its second code is taken with it, and it reads as the
    // extended-key code 0.
    _getch();
    key = 0;
  }
  waitingInput = nullptr;
  return key;
}

void ConsoleRestoreAfterSignal() {
  HANDLE input = waitingInput.load();
  if (input != nullptr) SetConsoleMode(input, inputModeBeforeWait);
}
