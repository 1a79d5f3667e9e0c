/*
 * Resolves the path, asks the host for its status and accepts only a directory; on failure
 * `identity` keeps what it held.
 */
#include "dos/directory_identity.h"

#include <string>

#include "dos/host_path.h"
#include "host/host.h"

bool DosDirectoryIdentityOf(const char* dosPath, DosDirectoryIdentity* identity) {
  std::string hostPath;
  HostStatus status;
  if (!ResolveDosPath(dosPath, &hostPath) || !CurrentHost().StatusOf(hostPath, &status) ||
      status.type != HostEntryType::kDirectory) {
    return false;
  }
  identity->device = status.device;
  identity->inode = status.inode;
  return true;
}
