#include "run/error_exit.h"

#include <cstdio>
#include <cstdlib>

#include "host/console.h"
#include "host/terminal.h"

namespace {

// Codes 4, 8 and 12 have messages but nothing raises them.
constexpr const char* kErrorMessages[kErrorCodeCount] = {
    "No filename given on the command line",                     // 1
    "Invalid file extension specified",                          // 2
    "Can't open input file",                                     // 3
    "ACAD= environment variable not found",                      // 4
    "Error allocating memory for list node",                     // 5
    "Error allocating memory for string duplication",            // 6
    "Specified filespec is a directory",                         // 7
    "Unknown command line argument",                             // 8
    "Error opening specified template file",                     // 9
    "No attributes specified in template file",                  // 10
    "Extract file format must be SDF or CDF",                    // 11
    "Unable to open specified output file",                      // 12
    "Template extract file must have an extension of \".TXT\"",  // 13
};

}  // namespace

const char* ErrorMessage(int code) {
  if (code < 1 || code > kErrorCodeCount) return "";
  return kErrorMessages[code - 1];
}

void ErrorExit(int code, const char* offendingName) {
  // The prefix goes to standard output, the rest to the error stream: on a console they form
  // one line, and with standard output redirected the message still reaches the screen.
  printf("ERROR(%d):  ", code);
  fprintf(ErrorStream(), "%s!\n\n", ErrorMessage(code));
  if (offendingName) fprintf(ErrorStream(), "%11c%s", ' ', offendingName);
  fputs("\nPress any key to continue....", ErrorStream());
  ConsoleWaitKey();
  // The process end flushes and closes the extract file: what was written before the error
  // stays in it.
  exit(code);
}
