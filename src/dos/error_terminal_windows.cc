/*
 * Asks Windows whether standard error is a terminal and how wide its window is, with 80 columns
 * when that is unknown.
 */
#include "dos/error_terminal.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

bool ErrorStreamIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int ErrorTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 80;
  // Both edges are inclusive: 0 to 119 makes 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}
