#include "dos/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dos/file_stream.h"
#include "dos/host_path.h"
#include "dos/host_path_internal.h"

namespace {

int openError = 0;

/// Opens `hostPath` for reading without waiting on a FIFO; -1 with errno set on failure.
int OpenHostForReading(const std::string& hostPath) {
  return open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

/// Keeps `fd` only when it is a regular file; else closes it.
int KeepRegularFile(int fd) {
  struct stat status;
  bool known = fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;  // O_NONBLOCK has no effect on a regular file
}

}  // namespace

void RememberOpenError(int error) { openError = error; }

const char* OpenErrorText() { return strerror(openError); }

int OpenDosFileForReading(const char* dosPath) {
  std::string hostPath;
  int fd = -1;
  if (DosPathToHostPath(dosPath, &hostPath)) {
    fd = OpenHostForReading(hostPath);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) &&
        ResolveDosPathByLookup(dosPath, &hostPath)) {
      fd = OpenHostForReading(hostPath);
    }
  }
  if (fd >= 0) fd = KeepRegularFile(fd);
  if (fd < 0) RememberOpenError(errno);
  return fd;
}

int CreateDosFile(const char* dosPath) {
  std::string hostPath;
  int fd = -1;
  if (ResolveNewDosPath(dosPath, &hostPath)) {
    // A FIFO without a reader fails at once instead of blocking the run.
    fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0) RememberOpenError(errno);
  return fd;
}
