// Processors on POSIX hosts: the affinity mask where the host has one, else the processors
// online. Emscripten's C library declares the mask but has no call that fills it.
#include "host/processors.h"

#include <sched.h>
#include <unistd.h>

int UsableProcessorCount() {
#if defined(CPU_COUNT) && !defined(__EMSCRIPTEN__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
