/*
 * Asks the terminal afresh on each call, so a resize shows.
 */
#include "host/error_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int ErrorTerminalColumns() {
  winsize size{};
  // The call can succeed yet report 0 columns.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}
