// Host file identity on POSIX: the device and inode numbers.
#include "host/file_identity.h"

#include <sys/stat.h>

bool HostFileIdentityOf(const std::string& hostPath, HostFileIdentity* identity) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) return false;
  identity->volume = status.st_dev;
  identity->file = status.st_ino;
  return true;
}
