// Host file identity on POSIX: the device and inode numbers.
#include <sys/stat.h>

#include <string>

#include "dos/file_identity.h"
#include "dos/host_path.h"

namespace {

// stat follows symbolic links, so a link and its target give the same identity.
bool StatusOf(const std::string& hostPath, struct stat* status) {
  return stat(hostPath.c_str(), status) == 0;
}

}  // namespace

bool DosPathsNameOneFile(const char* existingPath, const char* newPath) {
  std::string existingHost, newHost;
  struct stat existing, created;
  // A new path where nothing exists yet fails its stat, which gives false: there is no file to
  // truncate.
  if (!ResolveDosPath(existingPath, &existingHost) || !StatusOf(existingHost, &existing) ||
      !ResolveNewDosPath(newPath, &newHost) || !StatusOf(newHost, &created)) {
    return false;
  }
  // Inode numbers are unique only within one device, so both must match.
  return existing.st_dev == created.st_dev && existing.st_ino == created.st_ino;
}
