/*
 * Picks stdout's buffering by whether it is a terminal.
 */
#include "dos/terminal.h"

#include <unistd.h>

#include <cstdio>

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void SetUpStandardStreams() {
  // Static because stdout keeps using it after the return.
  static char outputBuffer[1 << 16];
  if (StandardOutputIsTerminal()) {
    setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  }
  setvbuf(stderr, nullptr, _IONBF, 0);
}

FILE* ErrorStream() {
  // Puts earlier output ahead of the error text.
  fflush(stdout);
  return stderr;
}
