// Standard streams on Windows: a console is told by its console mode (a console handle is not a
// character device to the C run-time's isatty test alone).
#include "host/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/terminal_internal.h"

bool StandardOutputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void SetUpStandardStreams() {
  // Binary, not the C run-time's text mode, which would make each LF CR LF: the screen reads the
  // same (the console starts a new line at an LF), and the bytes are those of the Linux build.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  BufferStandardStreams();
}
