// The error exit of the fuzz builds: instead of ending the process it lands back in the target
// that ran the program's code. Linked in place of the program's own error exit (which defines
// the same three names), so the product code stays as it is.
#include <cstdio>
#include <cstdlib>

#include "base/error_exit.h"
#include "fuzz_harness.h"

const char* offendingName = nullptr;

// Only the program's own error exit shows messages; nothing the targets run asks for one.
const char* ErrorMessage(int) { return ""; }

void ErrorExit(int code) {
  CheckErrorCode(code);
  errorExitCode = code;
  if (errorExitLanding == nullptr) {
    std::fprintf(stderr, "\nErrorExit(%d) outside a fuzz target\n", code);
    std::abort();
  }
  std::longjmp(*errorExitLanding, 1);
}
