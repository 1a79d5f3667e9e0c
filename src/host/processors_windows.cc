// Processors on Windows: those of the process's affinity mask.
#include "host/processors.h"

#include <windows.h>

int UsableProcessorCount() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    int count = 0;
    // Each pass clears the lowest set bit, so the loop runs once per usable processor: a mask of
    // binary 1011 becomes 1010, 1000, then 0, counting 3.
    for (; processMask != 0; processMask &= processMask - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
