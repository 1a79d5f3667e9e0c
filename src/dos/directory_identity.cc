#include "dos/directory_identity.h"

#include <sys/stat.h>

#include <string>

#include "dos/host_path.h"

bool DosDirectoryIdentityOf(const char* dosPath, DosDirectoryIdentity* identity) {
  std::string hostPath;
  struct stat status;
  if (!ResolveDosPath(dosPath, &hostPath) || stat(hostPath.c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode)) {
    return false;
  }
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->inode = static_cast<uint64_t>(status.st_ino);
  return true;
}
