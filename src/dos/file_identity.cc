// Whether two DOS paths lead to one host file: each resolved as it is opened, then compared by
// the host's identity of the file.
#include "dos/file_identity.h"

#include <string>

#include "dos/host_path.h"
#include "host/file_identity.h"

bool DosPathsNameOneFile(const char* existingPath, const char* newPath) {
  std::string existingHost, newHost;
  HostFileIdentity existing, created;
  if (!ResolveDosPath(existingPath, &existingHost) ||
      !HostFileIdentityOf(existingHost, &existing) || !ResolveNewDosPath(newPath, &newHost) ||
      !HostFileIdentityOf(newHost, &created)) {
    return false;
  }
  return existing == created;
}
