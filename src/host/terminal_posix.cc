// Standard streams on POSIX hosts: a terminal is what isatty says it is.
#include "host/terminal.h"

#include <unistd.h>

#include "host/terminal_internal.h"

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void SetUpStandardStreams() { BufferStandardStreams(); }
