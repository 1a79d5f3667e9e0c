// The standard streams' buffering and the error stream, on every host.
#include "host/terminal.h"

#include "host/terminal_internal.h"

void BufferStandardStreams() {
  static char outputBuffer[1 << 16];  // standard output's, for the process
  if (StandardOutputIsTerminal()) {
    setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  }
  setvbuf(stderr, nullptr, _IONBF, 0);
}

FILE* ErrorStream() {
  fflush(stdout);
  return stderr;
}
