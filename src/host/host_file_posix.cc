#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "host/long_path_posix.h"
#include "host/signals.h"

namespace {

constexpr size_t kLargestRead = size_t{1} << 30;

// The size of each file opened for reading, by descriptor, as the check that it is a regular
// file found it at the open (the size plus one; 0: not known; kUnchecked: opened as listed,
// neither checked nor measured yet): HostFileSize answers from it without asking the system a
// second time. Cleared when the file is closed, before its number can be given again. Any
// thread: each slot is its descriptor's, and atomic.
constexpr int kKnownSizes = 1024;
constexpr int64_t kUnchecked = -1;
std::atomic<int64_t> knownSizes[kKnownSizes];

/// The size of the open regular file `fd`, asked of the system; false (errno set: EISDIR or
/// EACCES for what is not a regular file) when it cannot tell or it is no regular file.
bool CheckedSize(int fd, int64_t* size) {
  struct stat status;
  const bool known = fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    if (known) errno = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    return false;
  }
  *size = static_cast<int64_t>(status.st_size);
  if (fd < kKnownSizes) knownSizes[fd].store(*size + 1, std::memory_order_relaxed);
  return true;
}

/// Keeps `fd` only when it is a regular file; else closes it.
int KeepRegularFile(int fd) {
  int64_t size = 0;
  if (!CheckedSize(fd, &size)) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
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
  if (knownSize == kListedRegularFile) {
    // Its first read or HostFileSize tells what it is: a read of anything else fails.
    if (fd < kKnownSizes) {
      knownSizes[fd].store(kUnchecked, std::memory_order_relaxed);
      return fd;
    }
    return KeepRegularFile(fd);
  }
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

int CreateHostFileCutLater(const std::string& hostPath, HostFileCut* cut) {
  cut->pending = false;
  cut->done.store(false, std::memory_order_relaxed);
  cut->failed = false;
  cut->error = 0;
  // As CreateHostFile, without O_TRUNC: a FIFO without a reader fails at once.
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return fd;  // O_TRUNC ignores them
  if (status.st_size > 0) {
    // The thread takes no interrupt: its handler runs on the thread that writes the output.
    BeginStartingWorkers();
    try {
      cut->thread = std::thread([fd, cut] {
        if (ftruncate(fd, 0) != 0) {
          cut->failed = true;
          cut->error = errno;
        }
        cut->done.store(true, std::memory_order_release);
      });
      cut->pending = true;
    } catch (const std::system_error&) {
    }
    EndStartingWorkers();
    if (cut->pending) return fd;
  }
  // An empty file is cut here, as O_TRUNC would (its times), and so is any when no thread can be
  // had.
  if (ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool FinishHostFileCut(HostFileCut* cut) {
  if (!cut->pending) return true;
  cut->thread.join();
  cut->pending = false;
  if (cut->failed) errno = cut->error;
  return !cut->failed;
}

bool HostFileSize(int handle, int64_t* size) {
  if (KnownHostFileSize(handle, size)) return true;
  if (handle >= 0 && handle < kKnownSizes &&
      knownSizes[handle].load(std::memory_order_relaxed) == kUnchecked) {
    return CheckedSize(handle, size);
  }
  struct stat status;
  if (fstat(handle, &status) != 0) return false;
  *size = static_cast<int64_t>(status.st_size);
  return true;
}

bool KnownHostFileSize(int handle, int64_t* size) {
  if (handle < 0 || handle >= kKnownSizes) return false;
  const int64_t known = knownSizes[handle].load(std::memory_order_relaxed);
  if (known <= 0) return false;
  *size = known - 1;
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

int64_t ReadHostFileOnceAt(int handle, unsigned char* out, size_t count, int64_t position) {
  ssize_t got;
  do {
    got = pread(handle, out, std::min(count, kLargestRead), static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  return got;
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
