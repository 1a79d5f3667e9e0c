#include "host/open_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

namespace {

// Where the descriptors open now cannot be listed, those below this are probed one by one.
constexpr long kProbedDescriptors = 4096;

/// The descriptors open now: the entries of /proc/self/fd (less the one that lists them), else
/// those below kProbedDescriptors that answer.
long OpenDescriptors() {
  if (DIR* dir = opendir("/proc/self/fd")) {
    long count = 0;
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count > 0 ? count - 1 : 0;
  }
  long count = 0;
  for (int fd = 0; fd < kProbedDescriptors; ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}

}  // namespace

int FreeFileHandles() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT_MAX;
  const long open = OpenDescriptors();
  const long allowed =
      limit.rlim_cur > static_cast<rlim_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(limit.rlim_cur);
  const long free = allowed - open;
  if (free <= 0) return 0;
  return free > INT_MAX ? INT_MAX : static_cast<int>(free);
}
