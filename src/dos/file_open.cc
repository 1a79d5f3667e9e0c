/*
 * Turns DOS paths into host paths and opens or creates the files there, returning a descriptor or
 * -1. Each failure copies errno into a per-thread variable, which OpenErrorText and OpenErrorCode
 * read later, when errno itself may have changed. A success leaves the earlier reason in place.
 */
#include "dos/file_open.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/file_stream.h"
#include "dos/host_path.h"
#include "dos/host_path_internal.h"
#include "host/host_file.h"

namespace {

// Per thread, as errno is: drawings are opened on several threads at once.
thread_local int openError = 0;

}  // namespace

void RememberOpenError(int error) { openError = error; }

const char* OpenErrorText() { return strerror(openError); }

int OpenErrorCode() { return openError; }

int OpenDosFileForReading(const char* dosPath) {
  std::string hostPath;
  int fd = -1;
  if (DosPathToHostPath(dosPath, &hostPath)) {
    fd = OpenHostFileForReading(hostPath);
    // The lookup runs only when the direct path leads to nothing; another failure, such as EACCES,
    // is reported as it is.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) &&
        ResolveDosPathByLookup(dosPath, &hostPath)) {
      fd = OpenHostFileForReading(hostPath);
    }
  }
  if (fd < 0) RememberOpenError(errno);
  return fd;
}

int CreateDosFile(const char* dosPath) {
  std::string hostPath;
  int fd = -1;
  if (ResolveNewDosPath(dosPath, &hostPath)) fd = CreateHostFile(hostPath);
  // When the path does not resolve, no file call is made and errno is kept as the resolving left
  // it.
  if (fd < 0) RememberOpenError(errno);
  return fd;
}

int CreateDosFileCutLater(const char* dosPath, HostFileCut* cut) {
  std::string hostPath;
  int fd = -1;
  if (ResolveNewDosPath(dosPath, &hostPath)) fd = CreateHostFileCutLater(hostPath, cut);
  if (fd < 0) RememberOpenError(errno);
  return fd;
}
