#include "dos/host_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

/// The permissions a new file gets: 0666 without the bits of the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string HostReplacementTarget(const std::string& hostPath) {
  struct stat status;
  if (lstat(hostPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return hostPath;
  char resolved[PATH_MAX];
  if (realpath(hostPath.c_str(), resolved) == nullptr) return hostPath;
  return resolved;
}

int CreateHostFileBeside(const std::string& hostPath, std::string* temporaryPath) {
  const size_t slash = hostPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : hostPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  std::string pattern = folder + "." + name + ".tagsift-XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat existing;
  const mode_t mode =
      stat(hostPath.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  fchmod(fd, mode);
  *temporaryPath = pattern;
  return fd;
}

bool SyncHostFile(int handle) {
  // A file system that cannot sync (EINVAL) has nothing more to write out.
  return fsync(handle) == 0 || errno == EINVAL;
}

bool ReplaceHostFile(const std::string& fromPath, const std::string& toPath) {
  return rename(fromPath.c_str(), toPath.c_str()) == 0;
}

bool PlaceNewHostFile(const std::string& fromPath, const std::string& toPath) {
  // A second name for the file fails when the name is taken; a file system without hard links
  // gets the test and the rename, one after the other.
  if (link(fromPath.c_str(), toPath.c_str()) == 0) {
    unlink(fromPath.c_str());
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) return false;
  struct stat status;
  if (lstat(toPath.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(fromPath.c_str(), toPath.c_str()) == 0;
}

bool RemoveHostFile(const std::string& hostPath) { return unlink(hostPath.c_str()) == 0; }

int StandardOutputHandle() { return STDOUT_FILENO; }
