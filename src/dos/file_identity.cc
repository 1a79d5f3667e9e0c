// Whether two DOS paths lead to one host file: each resolved as it is opened, then compared by
// the host's identity of the file.
#include "dos/file_identity.h"

#include <string>

#include "dos/host_path.h"
#include "host/host.h"

bool DosPathsNameOneFile(const char* existingPath, const char* newPath) {
  std::string existingHost, newHost;
  HostFileIdentity existing, created;
  if (!ResolveDosPath(existingPath, &existingHost) ||
      !CurrentHost().FileIdentityOf(existingHost, &existing) ||
      !ResolveNewDosPath(newPath, &newHost) || !CurrentHost().FileIdentityOf(newHost, &created)) {
    return false;
  }
  return existing == created;
}
