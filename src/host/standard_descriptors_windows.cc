// The standard descriptors on Windows: a C run-time descriptor 0, 1 or 2 without a handle (a
// process started without that standard stream) is opened on the NUL device.
#include "host/standard_descriptors.h"

#include <io.h>

#include <cstdio>

void OpenClosedStandardDescriptors() {
  FILE* const streams[] = {stdin, stdout, stderr};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (_get_osfhandle(descriptor) >= 0) continue;
    FILE* reopened = freopen("NUL", descriptor == 0 ? "rb" : "wb", streams[descriptor]);
    (void)reopened;
  }
}
