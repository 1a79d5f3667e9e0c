#include "host/open_files.h"

int FreeFileHandles() {
  // The C runtime's table of low-level handles holds 8192 (_getmaxstdio is the stream limit,
  // not this one); a few are the standard streams and the run's own files.
  constexpr int kRuntimeHandles = 8192;
  return kRuntimeHandles - 16;
}
