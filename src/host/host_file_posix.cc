#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "host/long_path_posix.h"

namespace {

constexpr size_t kLargestRead = size_t{1} << 30;

// The size of each file opened for reading, by descriptor, as the check that it is a regular
// file found it at the open (the size plus one; 0: not known): HostFileSize answers from it
// without asking the system a second time. Cleared when the file is closed, before its number
// can be given again. Any thread: each slot is its descriptor's, and atomic.
constexpr int kKnownSizes = 1024;
std::atomic<int64_t> knownSizes[kKnownSizes];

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
  if (fd < kKnownSizes) {
    knownSizes[fd].store(static_cast<int64_t>(status.st_size) + 1, std::memory_order_relaxed);
  }
  return fd;  // O_NONBLOCK has no effect on a regular file
}

}  // namespace

int OpenHostFileForReading(const std::string& hostPath, int64_t knownSize) {
  // Opened without waiting, so that a FIFO is refused instead of blocking the run (or, with a
  // known size, fails at its first read).
  ReachedPath reached;
  if (!ReachHostPath(hostPath, &reached)) return -1;
  int fd = openat(reached.folder, reached.rest.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  LeaveReachedPath(&reached);
  if (fd < 0) return -1;
  if (knownSize < 0) return KeepRegularFile(fd);
  if (fd < kKnownSizes) knownSizes[fd].store(knownSize + 1, std::memory_order_relaxed);
  return fd;
}

int CreateHostFile(const std::string& hostPath) {
  // A FIFO without a reader fails at once instead of blocking the run.
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool HostFileSize(int handle, int64_t* size) {
  if (handle >= 0 && handle < kKnownSizes) {
    const int64_t known = knownSizes[handle].load(std::memory_order_relaxed);
    if (known > 0) {
      *size = known - 1;
      return true;
    }
  }
  struct stat status;
  if (fstat(handle, &status) != 0) return false;
  *size = static_cast<int64_t>(status.st_size);
  return true;
}

int64_t ReadHostFile(int handle, void* out, size_t count) {
  ssize_t got;
  do {
    got = read(handle, out, std::min(count, kLargestRead));
  } while (got < 0 && errno == EINTR);
  return got;
}

size_t ReadHostFileAt(int handle, unsigned char* out, size_t count, int64_t position) {
  size_t total = 0;
  while (total < count) {
    ssize_t got = pread(handle, out + total, std::min(count - total, kLargestRead),
                        static_cast<off_t>(position + static_cast<int64_t>(total)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

size_t WriteHostFile(int handle, const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t written = write(handle, data + done, length - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  return done;
}

bool TruncateHostFile(int handle, int64_t size) {
  return ftruncate(handle, static_cast<off_t>(size)) == 0;
}

bool CloseHostFile(int handle) {
  if (handle >= 0 && handle < kKnownSizes) knownSizes[handle].store(0, std::memory_order_relaxed);
  return close(handle) == 0;
}
