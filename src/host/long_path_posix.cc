#include "host/long_path_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A folder opened only to resolve names below it: no read permission is needed for that.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

}  // namespace

bool ReachHostPath(const std::string& path, ReachedPath* reached) {
  static_assert(AT_FDCWD == -100, "ReachedPath's default folder");
  reached->folder = AT_FDCWD;
  size_t at = 0;
  while (path.size() - at >= PATH_MAX) {
    // The longest stretch that ends at a separator and that one call takes.
    const size_t cut = path.rfind('/', at + PATH_MAX - 1);
    if (cut == std::string::npos || cut < at) {
      LeaveReachedPath(reached);
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string stretch = cut == at ? std::string("/") : path.substr(at, cut - at);
    const int folder = openat(reached->folder, stretch.c_str(), kFolderFlags);
    LeaveReachedPath(reached);
    if (folder < 0) return false;
    reached->folder = folder;
    for (at = cut + 1; at < path.size() && path[at] == '/';) ++at;
  }
  reached->rest = at == path.size() ? std::string(".") : path.substr(at);
  return true;
}

void LeaveReachedPath(ReachedPath* reached) {
  if (reached->folder == AT_FDCWD) return;
  const int error = errno;
  close(reached->folder);
  errno = error;
  reached->folder = AT_FDCWD;
}
