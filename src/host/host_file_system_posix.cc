/*
 * Reports the status of POSIX paths, streams directory entries to a caller's function and reads
 * the wall clock. HostStatusOf and OpenDirectory both turn a path into a folder descriptor and a
 * remaining name through ReachHostPath, make one call relative to that folder, then release it
 * with LeaveReachedPath. Modification times and the clock pass through the same conversion, so
 * they can be compared directly.
 */
#include "host/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/drive.h"
#include "host/long_path_posix.h"

namespace {

int64_t Nanoseconds(const timespec& time) {
  // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
  // 2,000,000,005.
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

HostEntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return HostEntryType::kFile;
  if (S_ISDIR(mode)) return HostEntryType::kDirectory;
  return HostEntryType::kOther;
}

/// The type of an entry of the directory `dir`, following a symbolic link (a dangling link or a
/// loop is kOther, its reason in `error`), asked of the directory itself.
HostEntryType EntryType(DIR* dir, const dirent* entry, int* error) {
  if (entry->d_type == DT_REG) return HostEntryType::kFile;
  if (entry->d_type == DT_DIR) return HostEntryType::kDirectory;
  // Some file systems leave the type unknown, so those entries need a status call just as links
  // do.
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return HostEntryType::kOther;
  struct stat status;
  if (fstatat(dirfd(dir), entry->d_name, &status, 0) != 0) {
    *error = errno;
    return HostEntryType::kOther;
  }
  return TypeOf(status.st_mode);
}

/// Opens the directory `hostPath`, of any length, for listing; nullptr (errno set) when it
/// cannot.
DIR* OpenDirectory(const std::string& hostPath) {
  ReachedPath reached;
  if (!ReachHostPath(hostPath, &reached)) return nullptr;
  const int fd = openat(reached.folder, reached.rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  LeaveReachedPath(&reached);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  // On success the stream owns the descriptor and closedir closes it; only on failure must it be
  // closed here, with errno kept across the close.
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return dir;
}

}  // namespace

bool HostStatusOf(const std::string& hostPath, HostStatus* status) {
  struct stat host;
  ReachedPath reached;
  if (!ReachHostPath(hostPath, &reached)) return false;
  const bool known = fstatat(reached.folder, reached.rest.c_str(), &host, 0) == 0;
  LeaveReachedPath(&reached);
  if (!known) return false;
  status->type = TypeOf(host.st_mode);
  status->device = static_cast<uint64_t>(host.st_dev);
  status->inode = static_cast<uint64_t>(host.st_ino);
  status->modifiedNanoseconds = Nanoseconds(host.st_mtim);
  status->size = S_ISREG(host.st_mode) ? static_cast<int64_t>(host.st_size) : -1;
  return true;
}

bool VisitHostDirectory(const std::string& hostPath,
                        const std::function<void(HostDirectoryName&&)>& take) {
  DIR* dir = OpenDirectory(hostPath);
  if (dir == nullptr) return false;
  try {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Names beginning with a dot are never delivered, so their type is not asked for.
      int error = 0;
      HostEntryType type = name[0] == '.' ? HostEntryType::kOther : EntryType(dir, entry, &error);
      // For a link d_ino is the link's own number, not its target's, so only an entry listed as a
      // regular file passes one on.
      const uint64_t inode = entry->d_type == DT_REG ? static_cast<uint64_t>(entry->d_ino) : 0;
      take({std::move(name), type, error, inode});
    }
  } catch (...) {
    closedir(dir);
    throw;
  }
  closedir(dir);
  return true;
}

bool IsHostRoot(const std::string& hostPath) {
  struct stat directory, root;
  if (stat(hostPath.c_str(), &directory) != 0 || stat(DriveCFolder().c_str(), &root) != 0)
    return false;
  // Device and inode together name one directory, so another spelling of the root, or a link to
  // it, matches too.
  return directory.st_dev == root.st_dev && directory.st_ino == root.st_ino;
}

int64_t HostClockNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}
